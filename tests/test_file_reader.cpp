// The binary reader: every read's width, byte order and end-of-file rule.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "TTempDir.h"
#include "uExceptions.h"
#include "uFileReader.h"

namespace {

// Runs TExplorerFileStream over small files written to a temporary folder and checks what each
// read returns and where it leaves the position. Number reads sit in a table, each row pairing the
// file's bytes and byte order with one call. The fixture's Open writes the bytes and puts a new
// reader on them, so rows share no position or byte order. The later tests use the same helper for
// tags and texts, then check that opening neither creates files nor allows writes.
struct TReadCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool BigEndian;
    // The result is widened to 64 bits, so a read that returned a signed type would fail:
    // 0xFF020304 would come back with its upper half filled with ones.
    std::function<uint64_t(TExplorerFileStream&)> Read;
    uint64_t Expected;
    int64_t PositionAfter;
};

class FileReader : public ::testing::Test {
protected:
    // The returned reference is good only until the next call, which replaces the reader behind
    // it.
    TExplorerFileStream& Open(const std::vector<uint8_t>& Bytes)
    {
        WriteBytes(Dir / "in.bin", Bytes);
        Reader = std::make_unique<TExplorerFileStream>(ToString(Dir / "in.bin"));
        return *Reader;
    }
    // Declared before Reader, so the reader is destroyed first and its file is closed when the
    // folder's destructor runs.
    TTempDir Dir;
    std::unique_ptr<TExplorerFileStream> Reader;
};

TEST_F(FileReader, NumbersInEitherByteOrder)
{
    const std::vector<uint8_t> Eight = {1, 2, 3, 4, 5, 6, 7, 8};
    // The three-byte rows in numbers: {1, 2, 3} is 1 + 2 * 256 + 3 * 65536 = 197121 with the low
    // byte first, and 65536 + 512 + 3 = 66051 with the high byte first.
    const TReadCase Cases[] = {
        {"ReadByte", {0xFE, 1}, false, [](auto& R) { return R.ReadByte(); }, 0xFE, 1},
        {"ReadTriByte", {1, 2, 3}, false, [](auto& R) { return R.ReadTriByte(); }, 197121, 3},
        {"ReadTriByteBE", {1, 2, 3}, false, [](auto& R) { return R.ReadTriByteBE(); }, 66051, 3},
        {"ReadTriByte big", {1, 2, 3}, true, [](auto& R) { return R.ReadTriByte(); }, 66051, 3},
        {"ReadWord", {0x12, 0x34}, false, [](auto& R) { return R.ReadWord(); }, 0x3412, 2},
        {"ReadWord big", {0x12, 0x34}, true, [](auto& R) { return R.ReadWord(); }, 0x1234, 2},
        {"ReadWordBE", {0x12, 0x34}, false, [](auto& R) { return R.ReadWordBE(); }, 0x1234, 2},
        {"ReadDWord", {1, 2, 3, 4}, false, [](auto& R) { return R.ReadDWord(); }, 0x04030201, 4},
        {"ReadDWord big", {1, 2, 3, 4}, true, [](auto& R) { return R.ReadDWord(); }, 0x01020304, 4},
        {"ReadDWordLE stays LE", {1, 2, 3, 4}, true, [](auto& R) { return R.ReadDWordLE(); }, 0x04030201, 4},
        {"ReadDWordBE", {0xFF, 2, 3, 4}, false, [](auto& R) { return R.ReadDWordBE(); }, 0xFF020304, 4},
        {"ReadQWord", Eight, false, [](auto& R) { return R.ReadQWord(); }, 0x0807060504030201, 8},
        {"ReadQWord big", Eight, true, [](auto& R) { return R.ReadQWord(); }, 0x0102030405060708, 8},
        {"ReadQWordBE", Eight, false, [](auto& R) { return R.ReadQWordBE(); }, 0x0102030405060708, 8},
        // Cut short: the bytes there come first in file order, the rest are 0.
        {"ReadDWordLE short", {0x11, 0x22}, false, [](auto& R) { return R.ReadDWordLE(); }, 0x2211, 2},
        {"ReadDWordBE short", {0x11, 0x22}, false, [](auto& R) { return R.ReadDWordBE(); }, 0x11220000, 2},
        {"ReadTriByte short", {0x11}, false, [](auto& R) { return R.ReadTriByte(); }, 0x11, 1},
        {"ReadQWordBE short", {1, 2, 3}, false, [](auto& R) { return R.ReadQWordBE(); }, 0x0102030000000000, 3},
        {"ReadByte at end", {}, false, [](auto& R) { return R.ReadByte(); }, 0, 0},
        {"ReadQWord at end", {}, false, [](auto& R) { return R.ReadQWord(); }, 0, 0},
    };
    for (const TReadCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TExplorerFileStream& R = Open(Case.Bytes);
        // Checked before the row sets its own order: a new reader starts little-endian.
        EXPECT_FALSE(R.BigEndian());
        R.SetBigEndian(Case.BigEndian);
        EXPECT_EQ(Case.Read(R), Case.Expected);
        EXPECT_EQ(R.Position(), Case.PositionAfter);
    }
}

TEST_F(FileReader, TagsAndTextsKeepEveryByteAsItsOwnCharacter)
{
    // Fifteen bytes for four reads: two tags of 4, a text of 3 and one of 4.
    TExplorerFileStream& R = Open({0x53, 0x42, 0x4C, 0x20, 0x53, 0x00, 0xE9, 0x20, 0x41, 0x00, 0x42, 0x41, 0x00, 0x42, 0x07});
    EXPECT_EQ(R.ReadBlockName(), u"SBL ");
    // The length is given because the literal holds a zero, which would otherwise end it after the
    // S. Byte 0xE9 becomes U+00E9 directly, with no decoding.
    EXPECT_EQ(R.ReadBlockName(), String(u"S\0\u00E9 ", 4));
    EXPECT_EQ(R.ReadString(3), String(u"A\0B", 3));
    // Unlike ReadString, this read turns a zero byte into the letter x; the control character 7
    // stays as it is.
    EXPECT_EQ(R.ReadStringAlt(4), u"AxB\u0007");
    EXPECT_EQ(R.Position(), 15);
    EXPECT_EQ(R.ReadString(0), u"");
    EXPECT_EQ(R.ReadStringAlt(0), u"");
    EXPECT_EQ(R.ReadString(-3), u"");
    EXPECT_EQ(R.Position(), 15) << "empty and negative lengths read nothing";
}

TEST_F(FileReader, ATagCutShortIsPaddedWithZerosAndNeverMatches)
{
    TExplorerFileStream& R = Open({0x53, 0x42, 0x4C});
    // The padding is a zero, not a space, so a cut "SBL" can't equal the tag "SBL ".
    EXPECT_EQ(R.ReadBlockName(), String(u"SBL\0", 4));
    EXPECT_EQ(R.Position(), 3);
    EXPECT_EQ(R.ReadBlockName(), String(4, u'\0')) << "at the end nothing is consumed";
    EXPECT_EQ(R.Position(), 3);
}

TEST_F(FileReader, OpensReadOnlyAndLeavesMissingFilesAlone)
{
    EXPECT_THROW(TExplorerFileStream(ToString(Dir / "missing")), EFOpenError);
    EXPECT_FALSE(std::filesystem::exists(Dir / "missing"));
    TExplorerFileStream& R = Open({1, 2});
    const uint8_t Byte = 0;
    // The refusal is a count of 0, not an exception.
    EXPECT_EQ(R.Write(&Byte, 1), 0) << "a read-only file takes no writes";
}

} // namespace
