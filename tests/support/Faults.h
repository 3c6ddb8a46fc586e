#pragma once
// The fault tests' fixture: a fresh folder with an output folder in it, a
// good speech file's bytes, and a run to drive.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <source_location>
#include <string>
#include <vector>
#include <sys/types.h>

#include "TLineExtractor.h"
#include "TTempDir.h"
#include "uSysUtils.h"

class Faults : public ::testing::Test {
protected:
    void SetUp() override;
    // The process is left with the root it had: the tests run one after
    // another in one process, as a package's build runs them.
    void TearDown() override;

    // A speech file of two entries, of 10 and 20 samples, at Where; its bytes.
    static std::vector<uint8_t> WriteTwoEntries(const std::filesystem::path& Where);

    // Every WAVE file in Out has a header that counts exactly what follows.
    void ExpectHonestFiles();

    // The source is closed, and a good file runs through afterwards.
    void ExpectRecovered(const std::filesystem::path& Source);

    // The run of Source into Out ends with an error E that says Message;
    // IfNot is what it did if it went through. A failure names the caller.
    template <class E>
    void ExpectRunEndsWith(const std::filesystem::path& Source, const std::string& Message,
                           const char* IfNot = "no error",
                           const std::source_location Where = std::source_location::current())
    {
        const ::testing::ScopedTrace Caller(Where.file_name(), static_cast<int>(Where.line()), "the run");
        try {
            Extractor.Run(ToString(Source), ToString(Out));
            ADD_FAILURE() << IfNot;
        } catch (const E& Error) {
            EXPECT_EQ(StringToUtf8(Error.Message()), Message);
        }
    }

    // What the error says when Name can't be made for Reason.
    static std::string CreateRefused(const std::filesystem::path& Name, const std::string& Reason);

    // Creating Name alone is refused for Reason; IfNot is what it did if not.
    static void ExpectCreateRefused(const std::filesystem::path& Name, const std::string& Reason, const char* IfNot,
                                    std::source_location Where = std::source_location::current());

    TTempDir Dir;
    std::filesystem::path Out = Dir / "out";
    std::vector<uint8_t> GoodBytes;
    TLineExtractor Extractor;

private:
    dev_t FRootDevice = 0;
    ino_t FRootInode = 0;
};
