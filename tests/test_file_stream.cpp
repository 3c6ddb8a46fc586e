// The file stream: ends of file, seeks, open and create errors, full disks.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "TFullDisk.h"
#include "TTempDir.h"
#include "uExceptions.h"
#include "uFileStream.h"

namespace {

// Puts TFileStream on real files and pins down its contract. Read, Write and Seek report trouble
// through their return value, while ReadBuffer, WriteBuffer and the constructor throw. Error texts
// are compared with the full path and the system's own reason. The sharing tests open several
// streams on one name within this process, so they depend on which stream is still alive at each
// step.
TEST(FileStream, ReadsStopAtTheEndAndSeeksMayPassIt)
{
    TTempDir Dir;
    WriteBytes(Dir / "f", {1, 2, 3, 4, 5});
    TFileStream F(ToString(Dir / "f"), TFileMode::fmOpenRead);
    EXPECT_EQ(F.Size(), 5);

    uint8_t Buf[8] = {};
    // From position 3 of 5 only the bytes 4 and 5 are left, so a request for 8 returns 2.
    F.SetPosition(3);
    EXPECT_EQ(F.Read(Buf, 8), 2) << "a read running past the end stops at it";
    EXPECT_EQ(Buf[0], 4);
    EXPECT_EQ(F.Position(), 5);
    EXPECT_EQ(F.Read(Buf, 1), 0) << "a read at the end delivers nothing";
    EXPECT_EQ(F.Position(), 5);

    // 5 + 10 = 15: a seek past the end succeeds, and reads there return 0 without moving back.
    EXPECT_EQ(F.Seek(10, TSeekOrigin::soCurrent), 15);
    EXPECT_EQ(F.Read(Buf, 4), 0);
    EXPECT_EQ(F.Position(), 15);
    EXPECT_EQ(F.Seek(-100, TSeekOrigin::soCurrent), -1) << "before the start fails";
    EXPECT_EQ(F.Position(), 15) << "and leaves the position";
}

TEST(FileStream, WritesLandAtThePositionAndPastTheEndTheGapIsZeros)
{
    TTempDir Dir;
    {
        // The inner scope closes the stream before ReadBytes opens the file again; a created file
        // is shared with no one while it is open.
        TFileStream F(ToString(Dir / "f"), TFileMode::fmCreate);
        const uint8_t Five[] = {1, 2, 3, 4, 5};
        EXPECT_EQ(F.Write(Five, 5), 5);
        // Writing 1, 2 at position 1 turns 1 2 3 4 5 into 1 1 2 4 5 and leaves the position at 3.
        F.SetPosition(1);
        EXPECT_EQ(F.Write(Five, 2), 2);
        EXPECT_EQ(F.Position(), 3);
        // 3 + 4 = 7, two past the end at 5. The next write fills bytes 5 and 6 with zeros and
        // makes the size 8.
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
        F.ReadBuffer(Buf, 4);
        // FAIL returns from the test instead of throwing, so the handler below can't swallow it.
        FAIL() << "no error";
    } catch (const EReadError& Error) {
        EXPECT_EQ(Error.Message(), u"Stream read error");
    }
}

TEST(FileStream, OpenErrorNamesTheFullPathAndTheReason)
{
    TTempDir Dir;
    const auto Cwd = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it has to be put back before the
    // folder goes and other tests run.
    std::filesystem::current_path(Dir.Path());
    try {
        TFileStream F(u"./sub/../missing.sou", TFileMode::fmOpenRead);
        // ADD_FAILURE and not FAIL, which would return at once and skip restoring the working
        // directory.
        ADD_FAILURE() << "opened a missing file";
    } catch (const EFOpenError& Error) {
        // The message shows the path with "./sub/.." already resolved, although this test makes no
        // folder sub.
        EXPECT_EQ(StringToUtf8(Error.Message()),
                  "Cannot open file \"" + (Dir / "missing.sou").string() + "\". " + MissingFileReason());
    }
    std::filesystem::current_path(Cwd);
    EXPECT_FALSE(std::filesystem::exists(Dir / "missing.sou")) << "a missing file is never created";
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
        EXPECT_EQ(F.Size(), 0);
        const uint8_t Byte = 9;
        EXPECT_EQ(F.Write(&Byte, 1), 1);
    }
    // One element of value 9: nothing of the hundred old bytes remains.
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
    // The refused create must not empty the file before it notices the holder.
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
            // rfind with position 0 tests for a prefix; the reason that follows is left open.
            EXPECT_EQ(Error.Message().rfind(u"Cannot create file \"" + Name + u"\". ", 0), 0u);
        }
        EXPECT_EQ(Reader.Size(), 100);
    }
    EXPECT_EQ(ReadBytes(Dir / "monster.sou"), Bytes);
    // Has to come after the bytes are compared, because this create empties the file.
    EXPECT_NO_THROW(TFileStream(Name, TFileMode::fmCreate)) << "once the reader is gone";
}

TEST(FileStream, AFullDiskTakesNothingAndWriteBufferSaysSo)
{
    TTempDir Dir;
    const TFullDisk Full;
    // Creating the file still works on the full disk; only the writes below fail.
    TFileStream F(ToString(Dir / "full.wav"), TFileMode::fmCreate);
    const uint8_t Bytes[16] = {};
    EXPECT_EQ(F.Write(Bytes, 16), 0) << "a failed OS write counts as 0 bytes";
    EXPECT_THROW(F.WriteBuffer(Bytes, 16), EWriteError);
}

} // namespace
