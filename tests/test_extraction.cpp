// The walk end to end on speech files made by the fixture builder: its log
// lines, the files it writes, and how it ends on bad input and errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TLineExtractor.h"
#include "TSouBuilder.h"
#include "TFullDisk.h"
#include "TTempDir.h"
#include "WaveFields.h"
#include "uExceptions.h"
#include "uOsFile.h"

namespace fs = std::filesystem;

namespace {


// Builds small speech files in a scratch folder, runs the extractor on them and checks the log
// lines it returns, the WAVE files it leaves and the exception it ends in. The fixture gives each
// test its own folder and extractor; a test fills a TSouBuilder, hands its bytes to Run, then
// reads the output folder back through Wavs and ExpectWave. Builder offsets supply the numbers
// expected in the log, so those expectations follow the layout. Bad data shows up as log lines,
// while a failing file operation arrives as an exception, after which the extractor's own line
// list must be empty.
String Line(const std::string& Text) { return Utf8ToString(Text); }

class Extraction : public ::testing::Test {
protected:
    // Overwrites the same monster.sou on each call but leaves the output folder as it is, so a
    // test that runs twice also sees the earlier WAVE files unless it clears Out itself.
    std::vector<String> Run(const std::vector<uint8_t>& Bytes)
    {
        WriteBytes(Dir / "monster.sou", Bytes);
        return Extractor.Run(ToString(Dir / "monster.sou"), ToString(Out));
    }
    // Out must exist here, since directory_iterator throws on a missing folder.
    std::vector<std::string> Wavs() const
    {
        std::vector<std::string> Names;
        for (const auto& Entry : fs::directory_iterator(Out))
            Names.push_back(Entry.path().filename().string());
        // Directory order is unspecified, hence the sort. It compares text, so "10.wav" would come
        // before "2.wav"; the expected lists stay below ten files.
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    // Checks n.wav holds exactly Samples at Rate, with a header that counts them.
    void ExpectWave(int N, const std::vector<uint8_t>& Samples, uint32_t Rate)
    {
        SCOPED_TRACE(std::to_string(N) + ".wav");
        const auto B = ReadBytes(Out / (std::to_string(N) + ".wav"));
        // Guards the reads below: on a shorter file U32 and B.begin() + 44 would run past the end.
        // For 300 samples the file is 344 bytes, the field at 4 holds 336 and the one at 40 holds
        // 300. The fatal check leaves only this helper, and the calling test goes on.
        ASSERT_EQ(B.size(), 44 + Samples.size());
        EXPECT_EQ(U32(B, 4), 36 + Samples.size());
        EXPECT_EQ(U32(B, 24), Rate);
        EXPECT_EQ(U32(B, 40), Samples.size());
        EXPECT_TRUE(std::equal(Samples.begin(), Samples.end(), B.begin() + 44));
    }

    void SetUp() override { fs::create_directory(Out); }

    // Dir must stay declared before Out, whose initializer uses it; members are built in
    // declaration order.
    TTempDir Dir;
    fs::path Out = Dir / "out";
    TLineExtractor Extractor;
};

// The sizes cover different copy paths: 70000 samples don't fit in one piece of 61440, and 1001 is
// odd, where the exact size check in ExpectWave allows no padding byte after the samples.
TEST_F(Extraction, WritesEveryUsableEntryAndCountsThemAll)
{
    TSouBuilder Sou;
    const auto A = Ramp(300), B = Ramp(1001, 5), C = Ramp(70000, 9);
    Sou.Add({.Samples = A, .Rate = 165});
    Sou.Add({.Samples = B, .Rate = 210, .Terminator = 0});
    Sou.Add({.Samples = C, .Rate = 128});
    Sou.Add({.Samples = {}, .Rate = 100}); // N = 2: a header and no samples
    EXPECT_EQ(Run(Sou.Bytes()), std::vector<String>{u"All done! 4 files dumped"});
    EXPECT_EQ(Wavs(), (std::vector<std::string>{"1.wav", "2.wav", "3.wav", "4.wav"}));
    ExpectWave(1, A, 11025);
    ExpectWave(2, B, 22050);
    ExpectWave(3, C, 7812);
    ExpectWave(4, {}, 6410);
    EXPECT_TRUE(Extractor.ReaderReleased());
}

// Apart from four fixed values, the rate is 1000000 / (256 - r), rounded. For r = 128 that is
// 7812.5, which goes to the even 7812 where rounding half up would give 7813. The neighbours 164,
// 167, 209 and 212 show that the fixed rates cover just 165, 166, 210 and 211: 166 would otherwise
// give 11111.
TEST_F(Extraction, RateTableAndRoundingToEven)
{
    const std::pair<int, int32_t> Cases[] = {{165, 11025}, {166, 11025}, {210, 22050}, {211, 22050},
                                             {128, 7812},  {0, 3906},    {100, 6410},   {156, 10000},
                                             {164, 10870}, {167, 11236}, {209, 21277},  {212, 22727},
                                             {255, 1000000}};
    for (const auto& [R, Rate] : Cases)
        EXPECT_EQ(TSpeechExtractor::RateOf(static_cast<uint8_t>(R)), Rate) << "r = " << R;
}

// Lines holds the whole expected log in UTF-8, so an extra line fails a case as much as a wrong
// one.
struct TStopCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::vector<std::string> Lines;
};

TEST_F(Extraction, StopsAtABadHeadTag)
{
    const TStopCase Cases[] = {
        {"wrong last letter", {0x53, 0x4F, 0x55, 0x58, 0, 0, 0, 0}, {"SOU block missing!"}},
        {"lower case", {'s', 'o', 'u', ' ', 0, 0, 0, 0}, {"SOU block missing!"}},
        {"empty file", {}, {"SOU block missing!"}},
        {"three bytes", {'S', 'O', 'U'}, {"SOU block missing!"}},
        // The tag read at the end consumes nothing, so the position stays 8.
        {"head only", TSouBuilder().Bytes(), {"SBL block missing! at offset 4"}},
        // The skip moves past the end, to 8.
        {"tag only", {'S', 'O', 'U', ' '}, {"SBL block missing! at offset 4"}},
    };
    // One extractor serves all the cases, so each run must also start with an empty log.
    for (const TStopCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const auto Lines = Run(Case.Bytes);
        // Fatal, because the loop below indexes both lists by the same I.
        ASSERT_EQ(Lines.size(), Case.Lines.size());
        for (size_t I = 0; I < Lines.size(); ++I)
            EXPECT_EQ(StringToUtf8(Lines[I]), Case.Lines[I]);
        EXPECT_TRUE(Wavs().empty());
        EXPECT_TRUE(Extractor.ReaderReleased());
    }
}

TEST_F(Extraction, TerminatorIsCheckedOnlyWhenTheEntryLengthLeavesRoomForIt)
{
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10), .Terminator = 0});
    // Terminator at file offset 1000: the second entry starts at 8 + 33 + 10 + 1.
    const auto At = Sou.Add({.Samples = Ramp(1000 - 52 - 33), .Terminator = 5});
    // Checks the arithmetic above before the log is compared: 52 + 33 + 915 samples puts the
    // terminator at 1000, and End is one past it.
    ASSERT_EQ(At.End - 1, 1000);
    // A negative entry length never asks for a terminator, so the next tag
    // must follow the samples directly.
    Sou.Add({.Samples = Ramp(20), .EntryLength = static_cast<int32_t>(0x80000000u)});
    Sou.Add({.Samples = Ramp(30)});
    // A wrong terminator is reported but costs nothing: its entry is still written and counted,
    // and the walk goes on to the next tag.
    EXPECT_EQ(Run(Sou.Bytes()),
              (std::vector<String>{u"Terminator byte not 0! At offset 1000", u"All done! 4 files dumped"}));
    EXPECT_EQ(Wavs().size(), 4u);
}

TEST_F(Extraction, AnUnconvertedEntryLeavesTheWalkInsideItsOwnBytes)
{
    {
        SCOPED_TRACE("block type 2 as the third entry");
        TSouBuilder Sou;
        Sou.Add({.Samples = Ramp(10)});
        Sou.Add({.Samples = Ramp(10)});
        // Add takes field values but returns file offsets, so Third.Type is where the byte 2 lies.
        // The walk resumes one byte later, finds no tag there and stops without the closing line.
        const auto Third = Sou.Add({.Samples = Ramp(10), .Type = 2});
        EXPECT_EQ(Run(Sou.Bytes()), (std::vector<String>{
                                         Line("Unexpected blocktype of 2 at offset " + std::to_string(Third.Type)),
                                         Line("SBL block missing! at offset " + std::to_string(Third.Type + 1)),
                                     }));
        EXPECT_EQ(Wavs(), (std::vector<std::string>{"1.wav", "2.wav"}));
    }
    // Without this the 2.wav of the first part would still be there and break the file list of the
    // second.
    fs::remove_all(Out);
    fs::create_directory(Out);
    {
        SCOPED_TRACE("codec 4, file ending right after the codec byte");
        TSouBuilder Sou;
        Sou.Add({.Samples = Ramp(10)});
        // The closing line counts entries met, not files written: this one makes no file, yet the
        // total is 2.
        const auto Second = Sou.Add({.Codec = 4, .BlockLength = 500});
        EXPECT_EQ(Run(Sou.Bytes()),
                  (std::vector<String>{Line("Unmanaged codec 4 at offset " + std::to_string(Second.Codec)),
                                       u"All done! 2 files dumped"}));
        EXPECT_EQ(Wavs(), std::vector<std::string>{"1.wav"});
    }
}

// The length counts the rate and codec bytes, so 2 is the smallest that works. The skipped entry
// still uses up its number, which is why the good one after it becomes 2.wav.
TEST_F(Extraction, ABlockTooShortForItsRateAndCodecMakesNoFile)
{
    for (const uint32_t N : {0u, 1u}) {
        SCOPED_TRACE(N);
        fs::remove_all(Out);
        fs::create_directory(Out);
        TSouBuilder Sou;
        const auto Bad = Sou.Add({.BlockLength = N, .EntryLength = 100});
        Sou.Add({.Samples = Ramp(40)}); // read right after the bad entry's codec byte
        EXPECT_EQ(Run(Sou.Bytes()),
                  (std::vector<String>{Line("Unexpected block length of " + std::to_string(N) + " at offset " +
                                            std::to_string(Bad.BlockLength)),
                                       u"All done! 2 files dumped"}));
        EXPECT_EQ(Wavs(), std::vector<std::string>{"2.wav"});
        ExpectWave(2, Ramp(40), 11025);
    }
}

// Bytes missing from the length field read as zero: with none left the length is 0, and with the
// first two left it is 1, as the low byte comes first. Codec 3 draws no line of its own.
TEST_F(Extraction, TheBlockLengthLineNamesWhereTheFieldBeginsAlsoInAFileThatEndsInsideIt)
{
    TSouBuilder Whole;
    const auto Entry = Whole.Add({.Codec = 3, .BlockLength = 1});
    struct {
        const char* Name;
        int64_t Size;
        std::string Line;
    } const Cases[] = {
        {"ends after the type byte", Entry.Type + 1,
         "Unexpected block length of 0 at offset " + std::to_string(Entry.BlockLength)},
        {"ends inside the length field", Entry.BlockLength + 2,
         "Unexpected block length of 1 at offset " + std::to_string(Entry.BlockLength)},
        {"ends before the codec byte", Entry.Codec,
         "Unexpected block length of 1 at offset " + std::to_string(Entry.BlockLength)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::vector<uint8_t> Bytes = Whole.Bytes();
        Bytes.resize(static_cast<size_t>(Case.Size));
        EXPECT_EQ(Run(Bytes), (std::vector<String>{Line(Case.Line), u"All done! 1 files dumped"}));
        EXPECT_TRUE(Wavs().empty());
    }
}

// The next tag is looked for right after the terminator, whatever the entry length claims. Both
// entries are already written by then, but the bad tag takes the place of the closing line.
TEST_F(Extraction, BytesBeyondTheLastEntryAreReadAsATag)
{
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    const auto Last = Sou.Add({.Samples = Ramp(10), .EntryLength = 40, .Terminator = 0});
    Sou.Raw({1, 2, 3, 4, 5, 6}); // covered by L, yet not skipped
    EXPECT_EQ(Run(Sou.Bytes()), std::vector<String>{Line("SBL block missing! at offset " + std::to_string(Last.End))});
    EXPECT_EQ(Wavs().size(), 2u);
}

TEST_F(Extraction, FolderWithOrWithoutDelimiterAndRepeatedRunsGiveTheSameNames)
{
    TSouBuilder Long;
    for (int I = 0; I < 3; ++I)
        Long.Add({.Samples = Ramp(10)});
    Run(Long.Bytes());

    TSouBuilder Short;
    Short.Add({.Samples = Ramp(25, 1)});
    WriteBytes(Dir / "monster.sou", Short.Bytes());
    // Calls the extractor directly, since the fixture's Run passes the folder without a trailing
    // delimiter. The single line returned also shows that the log of the first run is gone.
    EXPECT_EQ(Extractor.Run(ToString(Dir / "monster.sou"), ToString(Out) + OsFile::PathDelim),
              std::vector<String>{u"All done! 1 files dumped"});
    EXPECT_EQ(Wavs(), (std::vector<std::string>{"1.wav", "2.wav", "3.wav"}));
    ExpectWave(1, Ramp(25, 1), 11025); // replaced
    ExpectWave(3, Ramp(10), 11025);    // left from the longer run
}

// FAIL returns from the test if nothing is thrown, and an exception of another type isn't caught
// here, so it fails the test too.
TEST_F(Extraction, AMissingSourceEndsTheRunBeforeAnyLine)
{
    try {
        Extractor.Run(ToString(Dir / "nothing.sou"), ToString(Out));
        FAIL() << "no error";
    } catch (const EFOpenError& Error) {
        EXPECT_EQ(StringToUtf8(Error.Message()),
                  "Cannot open file \"" + (Dir / "nothing.sou").string() + "\". " + MissingFileReason());
    }
    EXPECT_TRUE(Extractor.Lines().empty());
    EXPECT_TRUE(Extractor.ReaderReleased());
}

TEST_F(Extraction, AnUncreatableOutputKeepsTheFilesBeforeIt)
{
    TSouBuilder Sou;
    for (int I = 0; I < 3; ++I)
        Sou.Add({.Samples = Ramp(10)});
    // A folder bearing the name of the second output makes its creation fail while 1.wav is
    // already finished.
    fs::create_directory(Out / "2.wav");
    try {
        Run(Sou.Bytes());
        FAIL() << "no error";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(StringToUtf8(Error.Message()),
                  "Cannot create file \"" + (Out / "2.wav").string() + "\". " + FolderInTheWayReason());
    }
    ExpectWave(1, Ramp(10), 11025);
    EXPECT_TRUE(Extractor.Lines().empty()) << "no closing line after an error";
    EXPECT_TRUE(Extractor.ReaderReleased());
}

TEST_F(Extraction, SamplesCutShortLeaveACorrectHeaderOverTheWholePieces)
{
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    Sou.Add({.Samples = Ramp(150000)});
    auto Bytes = Sou.Bytes();
    // The third piece starts at 2 * 61440 = 122880 and the cut falls near 130000, so part of that
    // piece is present. None of it may reach the file, whose header must count 122880.
    Bytes.resize(Bytes.size() - 20000); // inside the third piece
    EXPECT_THROW(Run(Bytes), EReadError);
    ExpectWave(1, Ramp(10), 11025);
    const auto Samples = Ramp(150000);
    ExpectWave(2, std::vector<uint8_t>(Samples.begin(), Samples.begin() + 2 * 61440), 11025);
    EXPECT_TRUE(Extractor.Lines().empty());
    EXPECT_TRUE(Extractor.ReaderReleased());
}

TEST_F(Extraction, AFullDiskEndsTheRunWithAWriteErrorNotWithAllDone)
{
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    Sou.Add({.Samples = Ramp(10)});
    // Must be in place before Run and live until it ends. It names only 2.wav, so the first entry
    // is written in full.
    const TFullDisk Full(u"2.wav");
    try {
        Run(Sou.Bytes());
        FAIL() << "no error";
    } catch (const EWriteError& Error) {
        EXPECT_EQ(Error.Message(), u"Stream write error");
    }
    ExpectWave(1, Ramp(10), 11025);
    EXPECT_TRUE(Extractor.Lines().empty());
    EXPECT_TRUE(Extractor.ReaderReleased());
}

} // namespace
