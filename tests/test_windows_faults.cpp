// Faults from outside, on Windows: a disk that fills up, a folder that takes
// no files, an output file another process holds; and the driver taking
// names in any script. The two drives come from scripts/windows.sh, which
// maps small filesystems into the prefix where mounting is allowed:
//   SPEECH_TEST_FULL_DRIVE       a 64 KiB drive, e.g. T:
//   SPEECH_TEST_READONLY_DRIVE   a drive mounted read-only, e.g. R:, that
//                                holds one empty folder, out

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "HonestWaveFiles.h"
#include "TLineExtractor.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "uExceptions.h"
#include "uOsFile.h"

namespace fs = std::filesystem;

namespace {

// A program of the tests beside this one.
fs::path Beside(const wchar_t* Name)
{
    wchar_t Self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, Self, MAX_PATH);
    return fs::path(Self).parent_path() / Name;
}

std::wstring Quoted(const fs::path& Path) { return L"\"" + Path.wstring() + L"\""; }

// A child process with pipes on its standard input and output.
class TChild {
public:
    explicit TChild(const std::wstring& CommandLine)
    {
        SECURITY_ATTRIBUTES Inherit{sizeof(Inherit), nullptr, TRUE};
        HANDLE ChildIn = nullptr, ChildOut = nullptr;
        if (!CreatePipe(&ChildIn, &FIn, &Inherit, 0) || !CreatePipe(&FOut, &ChildOut, &Inherit, 0))
            return;
        SetHandleInformation(FIn, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(FOut, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW Start{};
        Start.cb = sizeof(Start);
        Start.dwFlags = STARTF_USESTDHANDLES;
        Start.hStdInput = ChildIn;
        Start.hStdOutput = ChildOut;
        Start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring Line = CommandLine;
        PROCESS_INFORMATION Info{};
        if (CreateProcessW(nullptr, Line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Start, &Info)) {
            FProcess = Info.hProcess;
            CloseHandle(Info.hThread);
        }
        CloseHandle(ChildIn);
        CloseHandle(ChildOut);
    }
    ~TChild()
    {
        CloseInput();
        if (FProcess) {
            WaitForSingleObject(FProcess, 10000);
            CloseHandle(FProcess);
        }
        if (FOut)
            CloseHandle(FOut);
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    bool Started() const { return FProcess != nullptr; }
    // Reads standard output up to its end, or up to Until when given.
    std::string Read(const std::string& Until = {})
    {
        std::string Text;
        char Buf[4096];
        DWORD Got = 0;
        while ((Until.empty() || Text.find(Until) == std::string::npos) &&
               ReadFile(FOut, Buf, sizeof(Buf), &Got, nullptr) && Got > 0)
            Text.append(Buf, Got);
        return Text;
    }
    void CloseInput()
    {
        if (FIn)
            CloseHandle(FIn);
        FIn = nullptr;
    }
    DWORD ExitCode()
    {
        DWORD Code = 259;
        WaitForSingleObject(FProcess, 30000);
        GetExitCodeProcess(FProcess, &Code);
        return Code;
    }

private:
    HANDLE FProcess = nullptr;
    HANDLE FIn = nullptr;
    HANDLE FOut = nullptr;
};

// The root of a drive the script mapped, or empty.
fs::path Drive(const char* Variable)
{
    const char* Letter = std::getenv(Variable);
    return Letter && *Letter ? fs::path(std::string(Letter) + "\\") : fs::path();
}

size_t FilesIn(const fs::path& Folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()));
}

TEST(WindowsFaults, ADiskFillingUpInTheMiddleOfAnEntry)
{
    const fs::path Root = Drive("SPEECH_TEST_FULL_DRIVE");
    if (Root.empty())
        GTEST_SKIP() << "no small drive mapped here (mounting not allowed)";
    TTempDir Dir;
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(20000)});
    Sou.Add({.Samples = Ramp(200000)});
    WriteBytes(Dir / "monster.sou", Sou.Bytes());
    const fs::path Out = Root / ("run-" + std::to_string(GetCurrentProcessId()));
    fs::create_directory(Out);
    TLineExtractor Extractor;
    try {
        Extractor.Run(ToString(Dir / "monster.sou"), ToString(Out));
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& Error) {
        EXPECT_EQ(Error.Message(), u"Stream write error");
    }
    EXPECT_TRUE(Extractor.Lines().empty()) << "no All done! over a file cut short";
    EXPECT_TRUE(Extractor.ReaderReleased());
    EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 20044u);
    const auto Second = ReadBytes(Out / "2.wav");
    EXPECT_GT(Second.size(), 44u);
    EXPECT_LT(Second.size(), 200044u);
    ExpectHonestWaveFiles(Out);
    fs::remove_all(Out);
}

TEST(WindowsFaults, AReadOnlyFolderTakesNoFileAndTheRunStopsAtTheFirst)
{
    const fs::path Root = Drive("SPEECH_TEST_READONLY_DRIVE");
    if (Root.empty())
        GTEST_SKIP() << "no read-only drive mapped here (mounting not allowed)";
    const fs::path Out = Root / "out";
    TTempDir Dir;
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    Sou.Add({.Samples = Ramp(10)});
    WriteBytes(Dir / "monster.sou", Sou.Bytes());
    TLineExtractor Extractor;
    try {
        Extractor.Run(ToString(Dir / "monster.sou"), ToString(Out));
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& Error) {
        // Windows denies access; a read-only volume (what Wine maps here)
        // is write-protected media.
        const String Start = u"Cannot create file \"" + ToString(Out / "1.wav") + u"\". ";
        EXPECT_TRUE(Error.Message() == Start + OsFile::ErrorText(ERROR_ACCESS_DENIED) ||
                    Error.Message() == Start + OsFile::ErrorText(ERROR_WRITE_PROTECT))
            << StringToUtf8(Error.Message());
    }
    EXPECT_TRUE(Extractor.Lines().empty());
    EXPECT_TRUE(Extractor.ReaderReleased());
    EXPECT_EQ(FilesIn(Out), 0u);
    EXPECT_EQ(ReadBytes(Dir / "monster.sou"), Sou.Bytes());
}

TEST(WindowsFaults, AnOutputFileAnotherProcessHoldsIsRefusedAndNothingElseIsTouched)
{
    TTempDir Dir;
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    Sou.Add({.Samples = Ramp(10)});
    WriteBytes(Dir / "monster.sou", Sou.Bytes());
    const fs::path Out = Dir / "out";
    fs::create_directory(Out);
    const std::vector<uint8_t> Before = {'n', 'o', 't', ' ', 'o', 'u', 'r', 's'};
    WriteBytes(Out / "1.wav", Before);

    TChild Holder(Quoted(Beside(L"hold_file.exe")) + L" " + Quoted(Out / "1.wav"));
    ASSERT_TRUE(Holder.Started());
    ASSERT_EQ(Holder.Read("held").substr(0, 4), "held");
    TLineExtractor Extractor;
    try {
        Extractor.Run(ToString(Dir / "monster.sou"), ToString(Out));
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(Error.Message(), u"Cannot create file \"" + ToString(Out / "1.wav") + u"\". " +
                                       OsFile::ErrorText(ERROR_SHARING_VIOLATION));
    }
    Holder.CloseInput();
    EXPECT_EQ(Holder.ExitCode(), 0u);
    EXPECT_TRUE(Extractor.Lines().empty());
    EXPECT_TRUE(Extractor.ReaderReleased());
    EXPECT_EQ(ReadBytes(Out / "1.wav"), Before);
    EXPECT_EQ(FilesIn(Out), 1u);
}

// Whatever stands in the output folder as 2.wav is replaced as a name: a
// hard link or a symbolic link to a file outside, or a symbolic link that
// leads nowhere. Nothing outside the folder changes or appears. The speech
// file itself under that name, by a hard or a symbolic link, is refused as
// a file in use and left as it was. Rows whose link the system can't make
// here (symbolic links want a privilege on Windows) say so.
TEST(WindowsFaults, WhatStandsUnderAnOutputNameIsReplacedNeverWrittenThrough)
{
    TTempDir Dir;
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    Sou.Add({.Samples = Ramp(20)});
    const std::vector<uint8_t> Bytes = Sou.Bytes();
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, Bytes);
    const fs::path Out = Dir / "out", Outside = Dir / "outside";
    const std::vector<uint8_t> Precious = {'k', 'e', 'e', 'p'};
    struct {
        const char* Name;
        bool Hard;
        const char* To; // in Outside, or the speech file when empty
    } const Cases[] = {
        {"a hard link to a file outside", true, "file"},
        {"a symbolic link to a file outside", false, "file"},
        {"a symbolic link that leads nowhere", false, "new"},
        {"a hard link to the speech file", true, ""},
        {"a symbolic link to the speech file", false, ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        fs::remove_all(Out);
        fs::remove_all(Outside);
        fs::create_directory(Out);
        fs::create_directory(Outside);
        WriteBytes(Outside / "file", Precious);
        const fs::path Target = *Case.To ? Outside / Case.To : Source;
        std::error_code Error;
        if (Case.Hard)
            fs::create_hard_link(Target, Out / "2.wav", Error);
        else
            fs::create_symlink(Target, Out / "2.wav", Error);
        if (Error) {
            std::printf("not tried here: %s (%s)\n", Case.Name, Error.message().c_str());
            continue;
        }
        TLineExtractor Extractor;
        if (*Case.To) {
            try {
                EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)),
                          std::vector<String>{u"All done! 2 files dumped"});
                EXPECT_EQ(ReadBytes(Out / "2.wav").size(), 44u + 20u);
            } catch (const EFCreateError& Refused) {
                // Where the system shows the link as the file it leads to
                // (Wine), the name is left alone as taken.
                EXPECT_FALSE(Case.Hard) << StringToUtf8(Refused.Message());
                EXPECT_EQ(Refused.Message(), u"Cannot create file \"" + ToString(Out / "2.wav") + u"\". " +
                                                 OsFile::ErrorText(ERROR_FILE_EXISTS));
                std::printf("refused as taken: %s\n", Case.Name);
            }
        } else {
            try {
                Extractor.Run(ToString(Source), ToString(Out));
                ADD_FAILURE() << "the run wrote over its own speech file";
            } catch (const EFCreateError& Refused) {
                // Wine shows a Unix link as the file it leads to, and the
                // program leaves such a name alone as taken.
                const String Start = u"Cannot create file \"" + ToString(Out / "2.wav") + u"\". ";
                EXPECT_TRUE(Refused.Message() == Start + OsFile::ErrorText(ERROR_SHARING_VIOLATION) ||
                            (!Case.Hard && Refused.Message() == Start + OsFile::ErrorText(ERROR_FILE_EXISTS)))
                    << StringToUtf8(Refused.Message());
            }
        }
        EXPECT_EQ(ReadBytes(Source), Bytes) << "the speech file is as it was";
        EXPECT_EQ(ReadBytes(Outside / "file"), Precious) << "the file outside is as it was";
        EXPECT_EQ(FilesIn(Outside), 1u) << "nothing appeared outside";
        EXPECT_TRUE(Extractor.ReaderReleased());
    }
}

TEST(WindowsDriver, TakesNamesInAnyScriptAsTheyAreGiven)
{
    TTempDir Dir;
    const fs::path In = Dir.Path() / L"Quelle \u00fc \u20ac \u65e5\u672c";
    const fs::path Out = Dir.Path() / L"Ausgabe \u00fc \u20ac \u65e5\u672c";
    fs::create_directory(In);
    fs::create_directory(Out);
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    const auto Bad = Sou.Add({.Samples = Ramp(10), .Codec = 3});
    WriteBytes(In / L"monster \u65e5\u672c.sou", Sou.Bytes());

    TChild Driver(Quoted(Beside(L"extract_driver.exe")) + L" " + Quoted(In / L"monster \u65e5\u672c.sou") + L" " +
                  Quoted(Out));
    ASSERT_TRUE(Driver.Started());
    std::string Printed = Driver.Read();
    std::erase(Printed, '\r'); // text mode
    EXPECT_EQ(Printed, "Unmanaged codec 3 at offset " + std::to_string(Bad.Codec) + "\n" +
                                 "SBL block missing! at offset " + std::to_string(Bad.Codec + 1) + "\n");
    EXPECT_EQ(Driver.ExitCode(), 0u);
    EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 44u + 10u);
    EXPECT_EQ(FilesIn(Out), 1u);
}

} // namespace
