// The WAVE writer: header layout, counting, piece sizes, and what a failed
// read or write leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "TMemoryStream.h"
#include "TFullDisk.h"
#include "TTempDir.h"
#include "WaveFields.h"
#include "uExceptions.h"
#include "uFileStream.h"
#include "uWaveWriter.h"

namespace {


// Checks TWaveStream against a memory stream that records the size of every read and write. The
// constructor writes a provisional 44-byte header at the destination's position, each data write
// adds what landed to datalen, and Finish goes back to write the final header. Without a Finish
// the destructor does that last step, so most tests close the wave's scope before they look at the
// bytes. The failure tests limit what the destination takes.
TEST(WaveWriter, EmptyFileHasTheCanonicalHeaderByteForByte)
{
    TMemoryStream Dest;
    {
        TWaveStream Wave(&Dest, 1, 8, 22050);
        Wave.Finish();
    }
    // The RIFF length of an empty file is 36, the 44 header bytes less the first 8. The rate's
    // bytes 0x22, 0x56 are 0x5622 = 22050, low byte first.
    const std::vector<uint8_t> Expected = {
        'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
        0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    EXPECT_EQ(Dest.Data(), Expected);
    // One provisional and one final header; the destructor adds no third after Finish.
    EXPECT_EQ(Dest.Writes, (std::vector<int32_t>{44, 44})) << "one Write per header";
}

TEST(WaveWriter, FormatFieldsFollowChannelsBitsAndRate)
{
    struct {
        int32_t Channels, Bits, Freq;
        uint16_t BlockAlign;
        // Bytes per second are the rate times the block: 44100 * 4 = 176400. In the 12-bit row 12
        // / 8 counts as 1 byte per channel, so two channels make a block of 2 and 8000 * 2 =
        // 16000.
        uint32_t AvgBytes;
    } const Cases[] = {{1, 8, 22050, 1, 22050}, {2, 16, 44100, 4, 176400}, {2, 12, 8000, 2, 16000}};
    for (const auto& C : Cases) {
        TMemoryStream Dest;
        TWaveStream(&Dest, C.Channels, C.Bits, C.Freq).Finish();
        const auto& B = Dest.Data();
        EXPECT_EQ(U16(B, 22), C.Channels);
        EXPECT_EQ(U32(B, 24), static_cast<uint32_t>(C.Freq));
        EXPECT_EQ(U32(B, 28), C.AvgBytes);
        EXPECT_EQ(U16(B, 32), C.BlockAlign);
        EXPECT_EQ(U16(B, 34), C.Bits);
    }
}

TEST(WaveWriter, CountsEveryByteWrittenInAnySplitWithoutPadding)
{
    // The odd total is the one that would show a pad byte: 1001 bytes must give a data length of
    // 1001 and a RIFF length of 1037.
    for (const size_t Total : {1000u, 1001u}) {
        TMemoryStream Dest;
        std::vector<uint8_t> Data(Total);
        for (size_t I = 0; I < Total; ++I)
            Data[I] = static_cast<uint8_t>(I);
        {
            TWaveStream Wave(&Dest, 1, 8, 11025);
            Wave.WriteBuffer(Data.data(), 1);
            EXPECT_EQ(Wave.Write(Data.data() + 1, 499), 499);
            Wave.WriteBuffer(Data.data() + 500, static_cast<int32_t>(Total - 500));
            // A marker value: reading from a wave returns 0 and must leave the buffer untouched.
            uint8_t Probe = 0xAA;
            EXPECT_EQ(Wave.Read(&Probe, 1), 0);
            EXPECT_EQ(Probe, 0xAA);
            Wave.Finish();
        }
        const auto& B = Dest.Data();
        ASSERT_EQ(B.size(), 44 + Total) << "no pad byte";
        EXPECT_EQ(U32(B, 40), Total);
        EXPECT_EQ(U32(B, 4), Total + 36);
        EXPECT_TRUE(std::equal(Data.begin(), Data.end(), B.begin() + 44));
    }
}

TEST(WaveWriter, CopyFromGoesInPiecesOfAtMost61440)
{
    struct {
        int64_t Count;
        std::vector<int32_t> Pieces;
    } const Cases[] = {{150000, {61440, 61440, 27120}}, {61441, {61440, 1}}, {61440, {61440}}, {0, {}}};
    for (const auto& C : Cases) {
        // Ten bytes more than asked for, so a copy that read too far would show in the source's
        // position.
        TMemoryStream Source(std::vector<uint8_t>(static_cast<size_t>(C.Count) + 10, 0x55));
        TMemoryStream Dest;
        TWaveStream Wave(&Dest, 1, 8, 11025);
        EXPECT_EQ(Wave.CopyFrom(Source, C.Count), C.Count);
        EXPECT_EQ(Source.Reads, C.Pieces);
        // Skips the provisional header. No final one follows yet, because the wave is still open.
        std::vector<int32_t> DataWrites(Dest.Writes.begin() + 1, Dest.Writes.end());
        EXPECT_EQ(DataWrites, C.Pieces);
        EXPECT_EQ(Wave.Header().datalen, static_cast<uint32_t>(C.Count));
        EXPECT_EQ(Source.Position(), C.Count);
    }
}

TEST(WaveWriter, ASourceThatRunsDryKeepsOnlyTheWholePiecesCounted)
{
    // The first piece takes 61440 bytes and leaves 38560, too few for a second full piece. That
    // read fails before anything of it is written, so the file ends after one piece.
    TMemoryStream Source(std::vector<uint8_t>(100000, 0x33));
    TMemoryStream Dest;
    {
        TWaveStream Wave(&Dest, 1, 8, 11025);
        try {
            Wave.CopyFrom(Source, 150000);
            FAIL() << "no error";
        } catch (const EReadError& Error) {
            EXPECT_EQ(Error.Message(), u"Stream read error");
        }
    } // released while the error is handled: the header is rewritten all the same
    const auto& B = Dest.Data();
    ASSERT_EQ(B.size(), 44u + 61440u);
    EXPECT_EQ(U32(B, 40), 61440u);
    EXPECT_EQ(U32(B, 4), 61440u + 36u);
}

TEST(WaveWriter, HeaderGoesWhereTheDestinationWasAndThePositionComesBack)
{
    TMemoryStream Dest(std::vector<uint8_t>(100, 0xEE));
    Dest.SetPosition(100);
    {
        TWaveStream Wave(&Dest, 1, 8, 8000);
        const uint8_t Data[3] = {1, 2, 3};
        Wave.WriteBuffer(Data, 3);
        // Position 120 lies inside the header, which starts at 100. Finish rewrites bytes 100 to
        // 143 and must still return to 120. The data length is then at 100 + 40 = 140.
        Dest.SetPosition(120);
        Wave.Finish();
        EXPECT_EQ(Dest.Position(), 120);
    }
    const auto& B = Dest.Data();
    EXPECT_EQ(B[99], 0xEE);
    EXPECT_EQ(std::memcmp(B.data() + 100, "RIFF", 4), 0);
    EXPECT_EQ(U32(B, 140), 3u);
}

TEST(WaveWriter, AShortWriteRaisesAndTheHeaderCountsWhatReallyLanded)
{
    TMemoryStream Dest;
    // Room for the header and 1000 of the 4000 data bytes. The limit counts all bytes taken,
    // rewrites included, so it must be raised before the destructor writes the header again.
    Dest.WriteLimit = 44 + 1000;
    std::vector<uint8_t> Data(4000, 0x42);
    {
        TWaveStream Wave(&Dest, 1, 8, 11025);
        EXPECT_THROW(Wave.WriteBuffer(Data.data(), 4000), EWriteError);
        EXPECT_EQ(Wave.Header().datalen, 1000u);
        Dest.WriteLimit = std::numeric_limits<int64_t>::max(); // room again for the header
    }
    const auto& B = Dest.Data();
    ASSERT_EQ(B.size(), 1044u);
    EXPECT_EQ(U32(B, 40), 1000u);
}

TEST(WaveWriter, FailuresOfTheHeaderItselfAreReported)
{
    TMemoryStream Cramped;
    Cramped.WriteLimit = 20;
    EXPECT_THROW(TWaveStream(&Cramped, 1, 8, 11025), EWriteError) << "provisional header";

    TMemoryStream Dest;
    TWaveStream Wave(&Dest, 1, 8, 11025);
    Dest.WriteLimit = 44;
    // The provisional header has used up all 44 bytes. The limit still holds when Wave is
    // destroyed, so its destructor must let no error out.
    EXPECT_THROW(Wave.Finish(), EWriteError) << "final header";
}

TEST(WaveWriter, AFullDiskIsAnErrorNotASuccess)
{
    TTempDir Dir;
    const TFullDisk Disk;
    TFileStream Full(ToString(Dir / "full.wav"), TFileMode::fmCreate);
    EXPECT_THROW(TWaveStream(&Full, 1, 8, 11025), EWriteError);
}

} // namespace
