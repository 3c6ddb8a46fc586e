// Faults from outside: sources that are missing, unreadable, folders or cut
// short anywhere; outputs that can't be made; a disk that fills up in the
// middle of an entry. After each the run ends the way the log or the error
// says, files written before are intact, no file claims more than it holds,
// the source is closed again, and the next run on a good file succeeds.
// What stands under an output name is in test_faults_names.cpp, two runs
// into one folder in test_faults_turns.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/mount.h>
#include <unistd.h>

#include "FaultHelpers.h"
#include "Faults.h"
#include "TLineExtractor.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "WaveFields.h"
#include "uExceptions.h"

namespace fs = std::filesystem;

namespace {

TEST_F(Faults, SourceThatCannotBeOpened)
{
    const fs::path Folder = Dir / "a folder.sou";
    fs::create_directory(Folder);
    struct {
        const char* Name;
        fs::path Source;
        std::string Reason;
    } const Cases[] = {
        {"missing", Dir / "missing.sou", MissingFileReason()},
        {"a folder", Folder, FolderInTheWayReason()},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const size_t Before = Extractor.Lines().size();
        ExpectRunEndsWith<EFOpenError>(Case.Source,
                                       "Cannot open file \"" + Case.Source.string() + "\". " + Case.Reason);
        EXPECT_EQ(Extractor.Lines().size(), Before) << "nothing logged";
        ExpectRecovered(Case.Source);
    }
}

TEST_F(Faults, SourceWithoutReadPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const fs::path Source = Dir / "locked.sou";
    WriteBytes(Source, GoodBytes);
    fs::permissions(Source, fs::perms::none);
    EXPECT_THROW(Extractor.Run(ToString(Source), ToString(Out)), EFOpenError);
    ExpectRecovered(Source);
}

TEST_F(Faults, OutputFolderThatTakesNoFiles)
{
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, GoodBytes);
    const fs::path Locked = Dir / "locked";
    fs::create_directory(Locked);
    fs::permissions(Locked, fs::perms::owner_read | fs::perms::owner_exec);
    const bool Enforced = ::access(Locked.c_str(), W_OK) != 0; // not for root
    struct {
        const char* Name;
        fs::path Folder;
        bool Run;
    } const Cases[] = {{"missing", Dir / "nowhere", true}, {"read-only", Locked, Enforced}};
    for (const auto& Case : Cases) {
        if (!Case.Run)
            continue;
        SCOPED_TRACE(Case.Name);
        EXPECT_THROW(Extractor.Run(ToString(Source), ToString(Case.Folder)), EFCreateError);
        ExpectRecovered(Source);
    }
}

struct TCut {
    const char* Name;
    int64_t Keep; // bytes of the file kept, counted back from the second entry's start
    std::vector<std::string> Lines;
    bool ReadError;
};

TEST_F(Faults, SourceCutShortAnywhereInAnEntry)
{
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(100)});
    const auto Second = Sou.Add({.Samples = Ramp(70000)});
    const int64_t S = Second.Start;
    const std::string Two = "All done! 2 files dumped";
    const TCut Cuts[] = {
        // The tag read consumes what is there; its position minus 4 points before it.
        {"inside the tag", S + 2, {"SBL block missing! at offset " + std::to_string(S + 2 - 4)}, false},
        // The skip passes the end; type, length, rate and codec read as 0.
        {"inside the skipped bytes", S + 10, {"Unexpected blocktype of 0 at offset " + std::to_string(S + 22), Two}, false},
        {"inside the entry length", S + 25, {"Unexpected blocktype of 0 at offset " + std::to_string(S + 24), Two}, false},
        {"inside the samples", Second.Samples + 61440 + 5, {}, true},
    };
    for (const TCut& Cut : Cuts) {
        SCOPED_TRACE(Cut.Name);
        Afresh(Out);
        auto Bytes = Sou.Bytes();
        Bytes.resize(static_cast<size_t>(Cut.Keep));
        const fs::path Source = Dir / "cut.sou";
        WriteBytes(Source, Bytes);
        const size_t Before = Extractor.Lines().size();
        if (Cut.ReadError)
            EXPECT_THROW(Extractor.Run(ToString(Source), ToString(Out)), EReadError);
        else
            EXPECT_NO_THROW(Extractor.Run(ToString(Source), ToString(Out)));
        const std::vector<String> Got(Extractor.Lines().begin() + static_cast<std::ptrdiff_t>(Before),
                                      Extractor.Lines().end());
        std::vector<String> Want;
        for (const auto& Line : Cut.Lines)
            Want.push_back(Utf8ToString(Line));
        EXPECT_EQ(Got, Want);
        EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 144u) << "the entry before is intact";
        ExpectHonestFiles();
        ExpectRecovered(Source);
    }
}

// A filesystem of its own, so that it can fill up.
class TSmallDisk {
public:
    TSmallDisk(const fs::path& Where, const char* Size) : FWhere(Where)
    {
        fs::create_directory(Where);
        FMounted = ::mount("tmpfs", Where.c_str(), "tmpfs", 0, (std::string("size=") + Size).c_str()) == 0;
    }
    ~TSmallDisk()
    {
        if (FMounted)
            ::umount2(FWhere.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }

private:
    fs::path FWhere;
    bool FMounted;
};

TEST_F(Faults, DiskFillingUpInTheMiddleOfAnEntry)
{
    const TSmallDisk Disk(Dir / "small", "64k");
    if (!Disk.Mounted())
        GTEST_SKIP() << "can't mount a small filesystem here; the writer's short-write test covers the logic";
    Out = Dir / "small";
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(20000)});
    Sou.Add({.Samples = Ramp(200000)});
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, Sou.Bytes());
    try {
        Extractor.Run(ToString(Source), ToString(Out));
        FAIL() << "no error";
    } catch (const EWriteError& Error) {
        EXPECT_EQ(Error.Message(), u"Stream write error");
    }
    EXPECT_TRUE(Extractor.Lines().empty()) << "no All done! over a file cut short";
    EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 20044u);
    const auto Second = ReadBytes(Out / "2.wav");
    EXPECT_GT(Second.size(), 44u);
    EXPECT_LT(Second.size(), 200044u);
    ExpectHonestFiles();
    ExpectRecovered(Source);
}

// The disk is full just as an output file is made: the file exists but its
// header can't go in. No file without a header is left behind.
TEST_F(Faults, DiskFullJustAsAnOutputFileIsCreated)
{
    const TSmallDisk Disk(Dir / "small", "4k"); // one page: the first file exactly
    if (!Disk.Mounted())
        GTEST_SKIP() << "can't mount a small filesystem here";
    Out = Dir / "small";
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(4096 - 44)});
    Sou.Add({.Samples = Ramp(4096 - 44)});
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, Sou.Bytes());
    EXPECT_THROW(Extractor.Run(ToString(Source), ToString(Out)), EWriteError);
    EXPECT_TRUE(Extractor.Lines().empty());
    EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 4096u);
    EXPECT_FALSE(fs::exists(Out / "2.wav")) << "a file without its header is left behind";
    ExpectHonestFiles();
    ExpectRecovered(Source);
}

TEST(LargeInputs, TheLargestBlockLengthAndAHundredThousandTinyEntries)
{
    TTempDir Dir;
    const fs::path Source = Dir / "monster.sou", Out = Dir / "out";
    fs::create_directory(Out);
    TLineExtractor Extractor;
    {
        SCOPED_TRACE("N = 16,777,215");
        TSouBuilder Sou;
        const auto Samples = Ramp(16777215 - 2);
        Sou.Add({.Samples = Samples, .Rate = 210, .Terminator = 0});
        WriteBytes(Source, Sou.Bytes());
        EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)), std::vector<String>{u"All done! 1 files dumped"});
        const auto B = ReadBytes(Out / "1.wav");
        ASSERT_EQ(B.size(), 44u + Samples.size());
        EXPECT_EQ(U32(B, 40), Samples.size());
        EXPECT_TRUE(std::equal(Samples.begin(), Samples.end(), B.begin() + 44));
    }
    {
        SCOPED_TRACE("100,000 entries");
        TSouBuilder Sou;
        for (int I = 0; I < 100000; ++I)
            Sou.Add({.Samples = {static_cast<uint8_t>(I)}});
        WriteBytes(Source, Sou.Bytes());
        EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)),
                  std::vector<String>{u"All done! 100000 files dumped"});
        const auto Last = ReadBytes(Out / "100000.wav");
        ASSERT_EQ(Last.size(), 45u);
        EXPECT_EQ(Last[44], static_cast<uint8_t>(99999));
    }
}

} // namespace
