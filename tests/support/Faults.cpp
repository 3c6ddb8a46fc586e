/*
 * Prepares each fault test and checks what it leaves behind. Setup builds a one-entry speech file
 * in memory and notes the root's device and inode, which teardown compares again. The helpers
 * between them write sources, compare error texts and, after a failed run, put the one-entry file
 * through the same extractor.
 */
#include "Faults.h"

#include "FaultHelpers.h"
#include "HonestWaveFiles.h"
#include "TSouBuilder.h"
#include "uExceptions.h"
#include "uFileStream.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

void Faults::SetUp()
{
    fs::create_directory(Out);
    TSouBuilder Good;
    Good.Add({.Samples = Ramp(10)});
    GoodBytes = Good.Bytes();
    struct stat Root;
    ASSERT_EQ(::stat("/", &Root), 0);
    FRootDevice = Root.st_dev;
    FRootInode = Root.st_ino;
}

void Faults::TearDown()
{
    struct stat Root;
    ASSERT_EQ(::stat("/", &Root), 0);
    EXPECT_TRUE(Root.st_dev == FRootDevice && Root.st_ino == FRootInode)
        << "the test left this process another root (/) than it had";
}

std::vector<uint8_t> Faults::WriteTwoEntries(const fs::path& Where)
{
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    Sou.Add({.Samples = Ramp(20)});
    WriteBytes(Where, Sou.Bytes());
    return Sou.Bytes();
}

void Faults::ExpectHonestFiles()
{
    ExpectHonestWaveFiles(Out);
}

void Faults::ExpectRecovered(const fs::path& Source)
{
    EXPECT_TRUE(Extractor.ReaderReleased());
    EXPECT_EQ(OpenDescriptorsOn(Source), 0);
    const fs::path Good = Dir / "good.sou";
    WriteBytes(Good, GoodBytes);
    const fs::path Fresh = Dir / "fresh";
    fs::create_directory(Fresh);
    // Anything the failed run left in the extractor would show here: one entry must give exactly
    // this one line.
    EXPECT_EQ(Extractor.Run(ToString(Good), ToString(Fresh)), std::vector<String>{u"All done! 1 files dumped"});
}

std::string Faults::CreateRefused(const fs::path& Name, const std::string& Reason)
{
    return "Cannot create file \"" + Name.string() + "\". " + Reason;
}

void Faults::ExpectCreateRefused(const fs::path& Name, const std::string& Reason, const char* IfNot,
                                 const std::source_location Where)
{
    const ::testing::ScopedTrace Caller(Where.file_name(), static_cast<int>(Where.line()), "the create");
    try {
        TFileStream Made(ToString(Name), TFileMode::fmCreate);
        // Reached only when the create went through; an error of another type isn't caught here
        // and leaves the function.
        ADD_FAILURE() << IfNot;
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(StringToUtf8(Error.Message()), CreateRefused(Name, Reason));
    }
}
