// The file stream: ends of file, seeks, open and create errors, full disks.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TFullDisk.h"
#include "TTempDir.h"
#include "uExceptions.h"
#include "uFileStream.h"

namespace {

// Checks TFileStream against real files in temporary folders: what reads, writes and seeks return,
// where they leave the position, and which exception a failed open or create throws. Read and
// Write report trouble through a short count, while ReadBuffer and WriteBuffer throw EReadError
// and EWriteError instead. Several tests hold a stream in an inner block, because it must be
// closed before the file is read back or created anew: a creating stream shares its file with no
// one.
TEST(FileStream, ReadsStopAtTheEndAndSeeksMayPassIt)
{
    TTempDir Dir;
    WriteBytes(Dir / "f", {1, 2, 3, 4, 5});
    TFileStream F(ToString(Dir / "f"), TFileMode::fmOpenRead);
    EXPECT_EQ(F.Size(), 5);

    uint8_t Buf[8] = {};
    // Position 3 of 5 leaves only the bytes 4 and 5, so asking for 8 returns 2 and the position
    // ends at 5.
    F.SetPosition(3);
    EXPECT_EQ(F.Read(Buf, 8), 2) << "a read running past the end stops at it";
    EXPECT_EQ(Buf[0], 4);
    EXPECT_EQ(F.Position(), 5);
    EXPECT_EQ(F.Read(Buf, 1), 0) << "a read at the end delivers nothing";
    EXPECT_EQ(F.Position(), 5);

    // 5 + 10 = 15 lies past the end and is still accepted; a read there returns 0 and does not
    // pull the position back to the size.
    EXPECT_EQ(F.Seek(10, TSeekOrigin::soCurrent), 15);
    EXPECT_EQ(F.Read(Buf, 4), 0);
    EXPECT_EQ(F.Position(), 15);
    // 15 - 100 would be -85. The failure comes back as -1, not as an exception, so a caller has to
    // look at the result.
    EXPECT_EQ(F.Seek(-100, TSeekOrigin::soCurrent), -1) << "before the start fails";
    EXPECT_EQ(F.Position(), 15) << "and leaves the position";
}

TEST(FileStream, WritesLandAtThePositionAndPastTheEndTheGapIsZeros)
{
    TTempDir Dir;
    {
        TFileStream F(ToString(Dir / "f"), TFileMode::fmCreate);
        const uint8_t Five[] = {1, 2, 3, 4, 5};
        EXPECT_EQ(F.Write(Five, 5), 5);
        // Writing 1, 2 at offset 1 replaces the old 2, 3 and inserts nothing: the file becomes 1,
        // 1, 2, 4, 5.
        F.SetPosition(1);
        EXPECT_EQ(F.Write(Five, 2), 2);
        EXPECT_EQ(F.Position(), 3);
        // 3 + 4 = 7, two past the end at 5. The byte written there makes the size 8, and offsets 5
        // and 6 read as zeros.
        EXPECT_EQ(F.Seek(4, TSeekOrigin::soCurrent), 7);
        EXPECT_EQ(F.Write(Five + 4, 1), 1);
        EXPECT_EQ(F.Size(), 8);
        F.SetPosition(0);
        uint8_t Back[8] = {};
        EXPECT_EQ(F.Read(Back, 8), 8);
        EXPECT_EQ(std::vector<uint8_t>(Back, Back + 8), (std::vector<uint8_t>{1, 1, 2, 4, 5, 0, 0, 5}));
    }
    EXPECT_EQ(ReadBytes(Dir / "f"), (std::vector<uint8_t>{1, 1, 2, 4, 5, 0, 0, 5}));
}

TEST(FileStream, ReadBufferFailsWhenTheFileEndsFirst)
{
    TTempDir Dir;
    WriteBytes(Dir / "f", {1, 2, 3});
    TFileStream F(ToString(Dir / "f"), TFileMode::fmOpenRead);
    uint8_t Buf[4];
    try {
        // Three of the four bytes exist, so Read would return 3; ReadBuffer takes anything short
        // of the full count as an error.
        F.ReadBuffer(Buf, 4);
        FAIL() << "no error";
    } catch (const EReadError& Error) {
        EXPECT_EQ(Error.Message(), u"Stream read error");
    }
}

TEST(FileStream, OpenErrorNamesTheFullPathAndTheReason)
{
    TTempDir Dir;
    const auto Cwd = std::filesystem::current_path();
    // The relative name is resolved against the working folder, so that has to be the temporary
    // one for the expected full path to hold. No folder "sub" is made: "sub/.." is folded away in
    // the text.
    std::filesystem::current_path(Dir.Path());
    try {
        TFileStream F(u"./sub/../missing.sou", TFileMode::fmOpenRead);
        // ADD_FAILURE carries on where FAIL would return from the test and skip putting the
        // working folder back.
        ADD_FAILURE() << "opened a missing file";
    } catch (const EFOpenError& Error) {
        EXPECT_EQ(StringToUtf8(Error.Message()),
                  "Cannot open file \"" + (Dir / "missing.sou").string() + "\". " + MissingFileReason());
    }
    // The working folder belongs to the whole process, so later tests would inherit the change.
    std::filesystem::current_path(Cwd);
    EXPECT_FALSE(std::filesystem::exists(Dir / "missing.sou")) << "a missing file is never created";
}

TEST(FileStream, ANameKeepsEveryByteAndShowsThoseThatArentUtf8Apart)
{
    struct TNameCase {
        std::string Bytes;
        // As a person is shown it on Linux; Windows shows names as they are.
        std::string Shown;
    };
    // A \x escape swallows every hex digit after it, so the character following a byte here must
    // not be one; t and x end the escape.
    const TNameCase Table[] = {
        {"voix-\xE9t\xE9", "voix-\\xE9t\\xE9"},
        {"voix-\xE8t\xE8", "voix-\\xE8t\\xE8"},
        {"voix-\xC3\xA9t\xC3\xA9", "voix-\xC3\xA9t\xC3\xA9"},
        // A backslash typed into the name, which would otherwise read as
        // the byte E9's escape.
        {"voix-\\xE9t", "voix-\\\\xE9t"},
        // U+FFFD itself, and the UTF-8 form of the surrogate that carries 0xE9.
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"\xED\xB3\xA9", "\\xED\\xB3\\xA9"},
        // Cut short, overlong, beyond U+10FFFF, and a letter beyond the BMP.
        {"\xE2\x82x", "\\xE2\\x82x"},
        {"\xC0\xAF", "\\xC0\\xAF"},
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"\xF0\x9D\x92\x9C", "\xF0\x9D\x92\x9C"},
    };
    for (const TNameCase& Case : Table) {
        SCOPED_TRACE(Case.Shown);
        const String Name = Utf8ToString(Case.Bytes);
        // Bytes that aren't UTF-8 must survive the round trip too. ED B3 A9 has to come back as
        // three bytes, not shrink to the single E9 its surrogate stands for.
        EXPECT_EQ(StringToBytes(Name), Case.Bytes);
#ifdef _WIN32
        EXPECT_EQ(ShownText(Name), Name);
#else
        EXPECT_EQ(StringToUtf8(ShownText(Name)), Case.Shown);

        // The system has the file under exactly these bytes.
        TTempDir Dir;
        const std::filesystem::path File = Dir.Path() / Case.Bytes;
        WriteBytes(File, {'S', 'O', 'U', ' '});
        TFileStream Opened(ToString(File), TFileMode::fmOpenRead);
        char Head[4] = {};
        EXPECT_EQ(Opened.Read(Head, 4), 4);
        EXPECT_EQ(std::string(Head, 4), "SOU ");
        // Linux lets a file be removed while Opened still holds it; the same name then gives the
        // open error.
        std::filesystem::remove(File);
        try {
            TFileStream Gone(ToString(File), TFileMode::fmOpenRead);
            ADD_FAILURE() << "opened a missing file";
        } catch (const EFOpenError& Error) {
            // The message holds the name unescaped and ShownText is applied once, here. Had the
            // message been escaped already, its backslashes would come out doubled.
            EXPECT_EQ(StringToUtf8(ShownText(Error.Message())),
                      "Cannot open file \"" + Dir.Path().string() + "/" + Case.Shown + "\". " + MissingFileReason());
        }
#endif
    }
}

TEST(FileStream, CreateErrorNamesTheFullPathAndTheReason)
{
    TTempDir Dir;
    const auto Target = Dir / "no-such-folder" / "1.wav";
    try {
        TFileStream F(ToString(Target), TFileMode::fmCreate);
        FAIL() << "created a file in a missing folder";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(StringToUtf8(Error.Message()),
                  "Cannot create file \"" + Target.string() + "\". " + MissingFolderReason());
    }
}

TEST(FileStream, CreateReplacesAnExistingFile)
{
    TTempDir Dir;
    WriteBytes(Dir / "1.wav", std::vector<uint8_t>(100, 7));
    {
        TFileStream F(ToString(Dir / "1.wav"), TFileMode::fmCreate);
        // The 100 old bytes are gone as soon as the stream is created, before anything is written.
        EXPECT_EQ(F.Size(), 0);
        const uint8_t Byte = 9;
        EXPECT_EQ(F.Write(&Byte, 1), 1);
    }
    EXPECT_EQ(ReadBytes(Dir / "1.wav"), std::vector<uint8_t>{9});
}

TEST(FileStream, AFileACreatorHoldsIsNeitherCreatedNorOpenedByOthers)
{
    TTempDir Dir;
    const String Name = ToString(Dir / "1.wav");
    TFileStream First(Name, TFileMode::fmCreate);
    const uint8_t Byte = 5;
    First.Write(&Byte, 1);
    EXPECT_THROW(TFileStream(Name, TFileMode::fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(Name, TFileMode::fmOpenRead), EFOpenError) << "shared with no one while open";
    // A refused create must fail before it empties the file: the size is still 1, not 0.
    EXPECT_EQ(First.Size(), 1) << "the holder's file is left as it was";
}

TEST(FileStream, AFileBeingReadIsNotCreatedAnewAndKeepsItsBytes)
{
    TTempDir Dir;
    const std::vector<uint8_t> Bytes(100, 7);
    WriteBytes(Dir / "monster.sou", Bytes);
    const String Name = ToString(Dir / "monster.sou");
    {
        TFileStream Reader(Name, TFileMode::fmOpenRead);
        EXPECT_NO_THROW(TFileStream(Name, TFileMode::fmOpenRead)) << "readers share it";
        try {
            TFileStream Creator(Name, TFileMode::fmCreate);
            ADD_FAILURE() << "created a file that is being read";
        } catch (const EFCreateError& Error) {
            // rfind with position 0 matches only at the start, so this checks the prefix and
            // leaves the system's reason open.
            EXPECT_EQ(Error.Message().rfind(u"Cannot create file \"" + Name + u"\". ", 0), 0u);
        }
        EXPECT_EQ(Reader.Size(), 100);
    }
    EXPECT_EQ(ReadBytes(Dir / "monster.sou"), Bytes);
    EXPECT_NO_THROW(TFileStream(Name, TFileMode::fmCreate)) << "once the reader is gone";
}

TEST(FileStream, AFullDiskTakesNothingAndWriteBufferSaysSo)
{
    TTempDir Dir;
    // Declared before the stream, so it is still there when F is closed.
    const TFullDisk Full;
    TFileStream F(ToString(Dir / "full.wav"), TFileMode::fmCreate);
    const uint8_t Bytes[16] = {};
    EXPECT_EQ(F.Write(Bytes, 16), 0) << "a failed OS write counts as 0 bytes";
    EXPECT_THROW(F.WriteBuffer(Bytes, 16), EWriteError);
}

} // namespace
