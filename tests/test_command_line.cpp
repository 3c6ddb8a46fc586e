// The command line, speech-extract, as a program: on the speech files the
// core's tests make, its output, errors, files and exit status, against
// what the window's log holds after "Opened" (the lines written out here)
// and the extraction driver's files; its arguments; the folder it makes.
// On Linux and, under Wine, on Windows, where its lines come through a
// file as UTF-8 with CRLF.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CommandArgCases.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "uOsFile.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The programs of this build: the driver beside the tests, the command line
// in its own folder.
fs::path TestsFolder()
{
    wchar_t Self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, Self, MAX_PATH);
    return fs::path(Self).parent_path();
}
const fs::path CommandLine = TestsFolder().parent_path() / "ui" / "cli" / "speech-extract.exe";
const fs::path Driver = TestsFolder() / "extract_driver.exe";
#else
const fs::path CommandLine = SPEECH_EXTRACT_PATH;
const fs::path Driver = EXTRACT_DRIVER_PATH;
#endif

// How a run's standard output is lost: writes the system refuses (a full
// disk on Linux), no standard output at all, a reader that goes away.
enum class TLost { Nothing, Refused, Closed, GoneReader };

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// A path as the programs print it, in UTF-8, and a name from UTF-8 (a
// narrow string alone is in the ANSI code page on Windows).
std::string U8(const fs::path& Path) { return StringToUtf8(ToString(Path)); }
fs::path Named(const std::string& Utf8) { return fs::path(Utf8ToString(Utf8)); }

// What the program says on standard error for an error whose text is Text:
// its name, then the error box's words (a full stop after a character
// above it).
std::string Boxed(const std::string& Text)
{
    return "speech-extract: " + (!Text.empty() && Text.back() > '.' ? Text + "." : Text) + "\n";
}

// What it says when the walk over monster.sou stopped at the line Line.
std::string Stopped(const std::string& Line)
{
    return "speech-extract: monster.sou: the walk stopped early: " + Line + "\n";
}

// What it says when standard output, lost as Lost, took no more lines.
std::string LostOutput(TLost Lost)
{
#ifdef _WIN32
    const DWORD Codes[] = {ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_NO_DATA};
    const std::string Reason = StringToUtf8(OsFile::ErrorText(Codes[static_cast<int>(Lost)]));
#else
    const char* Reasons[] = {"", "No space left on device", "Bad file descriptor", "Broken pipe"};
    const std::string Reason = Reasons[static_cast<int>(Lost)];
#endif
    return "speech-extract: write error: " + Reason + "\n";
}

// The system's words for a file that is open to the run itself.
std::string BusyReason()
{
#ifdef _WIN32
    return StringToUtf8(OsFile::ErrorText(ERROR_SHARING_VIOLATION));
#else
    return "Device or resource busy";
#endif
}

std::string ReadText(const fs::path& File)
{
    std::ifstream In(File, std::ios::binary);
    std::string Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
#ifdef _WIN32
    // Windows ends its lines with CRLF; the lines are compared without.
    Text.erase(std::remove(Text.begin(), Text.end(), '\r'), Text.end());
#endif
    return Text;
}

#ifdef _WIN32
class THandle {
public:
    explicit THandle(HANDLE Handle) : FHandle(Handle) {}
    ~THandle()
    {
        if (FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE)
            CloseHandle(FHandle);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return FHandle; }

private:
    HANDLE FHandle;
};

std::wstring Wide(const std::string& Text)
{
    const String Units = Utf8ToString(Text);
    return std::wstring(Units.begin(), Units.end());
}

// One argument as the C runtime splits a command line.
std::wstring Quoted(const std::wstring& Arg)
{
    std::wstring Line = L"\"";
    size_t Slashes = 0;
    for (const wchar_t C : Arg) {
        if (C == L'\\') {
            ++Slashes;
            continue;
        }
        Line.append(C == L'"' ? Slashes * 2 + 1 : Slashes, L'\\');
        Slashes = 0;
        Line += C;
    }
    Line.append(Slashes * 2, L'\\');
    return Line + L"\"";
}

// A handle to write to that takes no write; none; a pipe whose reader has
// gone before the program starts.
HANDLE LostOutput(TLost Lost, const fs::path& OutFile, SECURITY_ATTRIBUTES& Inherit)
{
    switch (Lost) {
    case TLost::Nothing:
        break;
    case TLost::Refused:
        return CreateFileW(OutFile.c_str(), GENERIC_READ, FILE_SHARE_READ, &Inherit, CREATE_ALWAYS, 0, nullptr);
    case TLost::Closed:
        return nullptr;
    case TLost::GoneReader: {
        HANDLE Read = nullptr, Write = nullptr;
        if (!CreatePipe(&Read, &Write, &Inherit, 0))
            return nullptr;
        CloseHandle(Read);
        return Write;
    }
    }
    return CreateFileW(OutFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inherit, CREATE_ALWAYS, 0, nullptr);
}

int Start(const fs::path& Program, const std::vector<std::string>& Args, const fs::path& Dir, const fs::path& OutFile,
          const fs::path& ErrFile, TLost Lost = TLost::Nothing)
{
    SECURITY_ATTRIBUTES Inherit{sizeof(Inherit), nullptr, TRUE};
    const THandle Out(LostOutput(Lost, OutFile, Inherit));
    const THandle Err(CreateFileW(ErrFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inherit, CREATE_ALWAYS, 0, nullptr));
    STARTUPINFOW Start{};
    Start.cb = sizeof(Start);
    Start.dwFlags = STARTF_USESTDHANDLES;
    Start.hStdOutput = Out.Get();
    Start.hStdError = Err.Get();
    std::wstring Line = Quoted(Program.wstring());
    for (const std::string& Arg : Args)
        Line += L" " + Quoted(Wide(Arg));
    PROCESS_INFORMATION Info{};
    if (!CreateProcessW(Program.c_str(), Line.data(), nullptr, nullptr, TRUE, 0, nullptr, Dir.c_str(), &Start, &Info))
        return -1;
    const THandle Process(Info.hProcess), Thread(Info.hThread);
    WaitForSingleObject(Process.Get(), INFINITE);
    DWORD Status = 0;
    return GetExitCodeProcess(Process.Get(), &Status) ? static_cast<int>(Status) : -1;
}
#else
// Runs with no display and no locale in its environment.
int Start(const fs::path& Program, const std::vector<std::string>& Args, const fs::path& Dir, const fs::path& OutFile,
          const fs::path& ErrFile)
{
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> Owned{Program.string()};
    Owned.insert(Owned.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    for (auto& A : Owned)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);
    std::string Path = "PATH=/usr/bin:/bin";
    char* Env[] = {Path.data(), nullptr};
    // The working folder is Dir, so that relative names land there.
    const fs::path Was = fs::current_path();
    fs::current_path(Dir);
    pid_t Pid = 0;
    const int Spawned = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), Env);
    fs::current_path(Was);
    posix_spawn_file_actions_destroy(&Actions);
    if (Spawned != 0)
        return -1;
    int Raw = 0;
    ::waitpid(Pid, &Raw, 0);
    return WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
}
#endif

// Runs Program with Args in the folder Dir, its standard output and error
// each into a file of Dir, removed again.
TRun Spawn(const fs::path& Program, const std::vector<std::string>& Args, const fs::path& Dir,
           TLost Lost = TLost::Nothing)
{
    const fs::path OutFile = Dir / ".stdout", ErrFile = Dir / ".stderr";
#ifdef _WIN32
    const int Status = Start(Program, Args, Dir, OutFile, ErrFile, Lost);
#else
    // A real shell loses it: by redirection, or by a pipe to head, which
    // exits after the first line. The shell's status is the program's.
    std::string Script = "exec \"$0\" \"$@\"";
    switch (Lost) {
    case TLost::Nothing:
        break;
    case TLost::Refused:
        Script += " >/dev/full";
        break;
    case TLost::Closed:
        Script += " >&-";
        break;
    case TLost::GoneReader:
        Script = "{ \"$0\" \"$@\"; echo $? >.status; } | head -1; exit \"$(cat .status)\"";
        break;
    }
    std::vector<std::string> ShellArgs{"-c", Script, Program.string()};
    ShellArgs.insert(ShellArgs.end(), Args.begin(), Args.end());
    const int Status = Lost == TLost::Nothing ? Start(Program, Args, Dir, OutFile, ErrFile)
                                               : Start("/bin/sh", ShellArgs, Dir, OutFile, ErrFile);
    fs::remove(Dir / ".status");
#endif
    TRun Run{Status, ReadText(OutFile), ReadText(ErrFile)};
    fs::remove(OutFile);
    fs::remove(ErrFile);
    return Run;
}

std::vector<std::string> Names(const fs::path& Folder)
{
    std::vector<std::string> Found;
    if (fs::is_directory(Folder))
        for (const auto& Entry : fs::directory_iterator(Folder))
            Found.push_back(Entry.path().filename().string());
    std::sort(Found.begin(), Found.end());
    return Found;
}

struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    // What the window's log holds after "Opened …", one line each.
    std::string Lines;
    std::vector<std::string> Files;
    int Status;
    // What standard error says, or nothing.
    std::string Error;
};

std::vector<TCase> Cases()
{
    std::vector<TCase> Table;
    {
        TSouBuilder Sou;
        Sou.Add({.Samples = Ramp(10)});
        Sou.Add({.Samples = Ramp(33, 5), .Rate = 210});
        Table.push_back({"two entries", Sou.Bytes(), "All done! 2 files dumped\n", {"1.wav", "2.wav"}, 0, ""});
    }
    {
        TSouBuilder Sou;
        const auto At = Sou.Add({.Samples = Ramp(10), .Terminator = 7});
        Table.push_back({"a terminator not 0", Sou.Bytes(),
                         "Terminator byte not 0! At offset " + std::to_string(At.End - 1) +
                             "\nAll done! 1 files dumped\n",
                         {"1.wav"}, 0, ""});
    }
    {
        TSouBuilder Sou;
        Sou.Add({.Samples = Ramp(10)});
        const auto Bad = Sou.Add({.Samples = Ramp(10), .Codec = 3});
        Sou.Add({.Samples = Ramp(10)});
        Table.push_back({"an unmanaged codec", Sou.Bytes(),
                         "Unmanaged codec 3 at offset " + std::to_string(Bad.Codec) +
                             "\nSBL block missing! at offset " + std::to_string(Bad.Codec + 1) + "\n",
                         {"1.wav"}, 1, Stopped("SBL block missing! at offset " + std::to_string(Bad.Codec + 1))});
    }
    {
        TSouBuilder Sou;
        const auto Bad = Sou.Add({.Samples = Ramp(10), .Type = 2});
        Table.push_back({"an unexpected block type", Sou.Bytes(),
                         "Unexpected blocktype of 2 at offset " + std::to_string(Bad.Type) +
                             "\nSBL block missing! at offset " + std::to_string(Bad.Type + 1) + "\n",
                         {}, 1, Stopped("SBL block missing! at offset " + std::to_string(Bad.Type + 1))});
    }
    {
        TSouBuilder Sou;
        const auto Bad = Sou.Add({.Samples = Ramp(10), .BlockLength = 1});
        Table.push_back({"a block too short", Sou.Bytes(),
                         "Unexpected block length of 1 at offset " + std::to_string(Bad.BlockLength) +
                             "\nSBL block missing! at offset " + std::to_string(Bad.BlockLength + 5) + "\n",
                         {}, 1, Stopped("SBL block missing! at offset " + std::to_string(Bad.BlockLength + 5))});
    }
    Table.push_back(
        {"no speech file", TSouBuilder("RIFF").Bytes(), "SOU block missing!\n", {}, 1, Stopped("SOU block missing!")});
    Table.push_back({"an empty file", {}, "SOU block missing!\n", {}, 1, Stopped("SOU block missing!")});
    Table.push_back({"the head alone", TSouBuilder().Bytes(), "SBL block missing! at offset 4\n", {}, 1,
                     Stopped("SBL block missing! at offset 4")});
    {
        TSouBuilder Sou;
        Sou.Add({.Samples = Ramp(10)});
        const auto Cut = Sou.Add({.Samples = Ramp(40)});
        std::vector<uint8_t> All = Sou.Bytes();
        All.resize(static_cast<size_t>(Cut.Samples + 20));
        // The second file keeps the whole pieces read, under an honest header;
        // the error names the speech file as it was given.
        Table.push_back(
            {"samples cut short", All, "", {"1.wav", "2.wav"}, 1, "speech-extract: monster.sou: Stream read error.\n"});
    }
    return Table;
}

TEST(CommandLine, PrintsTheWindowsLinesAndWritesTheDriversFiles)
{
    for (const TCase& Case : Cases()) {
        SCOPED_TRACE(Case.Name);
        TTempDir Dir;
        WriteBytes(Dir / "monster.sou", Case.Bytes);
        fs::create_directory(Dir / "driver");
        Spawn(Driver, {U8(Dir / "monster.sou"), U8(Dir / "driver")}, Dir.Path());

        const TRun Run = Spawn(CommandLine, {"monster.sou", "out"}, Dir.Path());
        EXPECT_EQ(Run.Status, Case.Status);
        EXPECT_EQ(Run.Out, Case.Lines);
        EXPECT_EQ(Run.Err, Case.Error);
        EXPECT_EQ(Names(Dir / "out"), Case.Files);
        // The folder the run made stays only with something in it.
        EXPECT_EQ(fs::exists(Dir / "out"), !Case.Files.empty());
        EXPECT_EQ(Names(Dir / "driver"), Case.Files);
        for (const std::string& File : Case.Files)
            EXPECT_EQ(ReadBytes(Dir / "out" / File), ReadBytes(Dir / "driver" / File)) << File;
        EXPECT_EQ(ReadBytes(Dir / "monster.sou"), Case.Bytes) << "the speech file changed";
    }
}

TEST(CommandLine, ItsArgumentsAsCommandLineUsersExpectThem)
{
    using TAction = ShellRules::TCommandArgs::TAction;
    const std::string Try = "Try 'speech-extract --help' for more information.\n";
    const std::string Version = "speech-extract (Speech Extractor) " SPEECH_PROJECT_VERSION "\n";
    for (const TCommandArgCase& Case : CommandArgCases()) {
        SCOPED_TRACE(ShownArgs(Case.Args));
        TTempDir Dir;
        const TRun Run = Spawn(CommandLine, Case.Args, Dir.Path());
        switch (Case.Action) {
        case TAction::Run:
            // Names the speech file would have, and doesn't.
            EXPECT_EQ(Run.Status, 1);
            EXPECT_EQ(Run.Out, "");
            EXPECT_EQ(Run.Err, Boxed("Cannot open file \"" + U8(Dir.Path() / Named(Case.Source)) + "\". " +
                                     MissingFileReason()));
            break;
        case TAction::Help:
            EXPECT_EQ(Run.Status, 0);
            EXPECT_EQ(Run.Out.rfind("Usage: speech-extract [OPTION]... FILE DIR\n", 0), 0u) << Run.Out;
            EXPECT_NE(Run.Out.find("  -V, --version"), std::string::npos) << Run.Out;
            EXPECT_EQ(Run.Err, "");
            break;
        case TAction::Version:
            EXPECT_EQ(Run.Status, 0);
            EXPECT_EQ(Run.Out, Version);
            EXPECT_EQ(Run.Err, "");
            break;
        case TAction::Refuse:
            EXPECT_EQ(Run.Status, 2);
            EXPECT_EQ(Run.Out, "");
            EXPECT_EQ(Run.Err, "speech-extract: " + Case.Problem + "\n" + Try);
            break;
        }
        EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{}) << "a command line that ran nothing made something";
    }
}

TEST(CommandLine, SaysOutputItLostAndStillWritesEveryFile)
{
    // A reader that leaves after the first line, as head does, must find
    // the program still writing: on Linux its lines are more than a pipe
    // and head's one read take; on Windows the reader is gone from the start.
#ifdef _WIN32
    const size_t Many = 400;
#else
    const size_t Many = 4000;
#endif
    struct TLostCase {
        const char* Name;
        TLost Lost;
        std::vector<std::string> Args;
        size_t Entries;
    };
    const TLostCase Table[] = {
        {"a run", TLost::Refused, {"monster.sou", "out"}, 12},
        {"its help", TLost::Refused, {"--help"}, 0},
        {"its version", TLost::Refused, {"--version"}, 0},
        {"a run", TLost::Closed, {"monster.sou", "out"}, 12},
        {"its version", TLost::Closed, {"--version"}, 0},
        {"a run", TLost::GoneReader, {"monster.sou", "out"}, Many},
    };
    for (const TLostCase& Case : Table) {
        SCOPED_TRACE(std::string(Case.Name) + ", output lost as " + LostOutput(Case.Lost));
        TTempDir Dir;
        // Every entry says its terminator is not 0: a line each.
        TSouBuilder Sou;
        std::string First;
        for (size_t I = 0; I < Case.Entries; ++I) {
            const auto At = Sou.Add({.Samples = Ramp(10), .Terminator = 7});
            if (I == 0)
                First = "Terminator byte not 0! At offset " + std::to_string(At.End - 1) + "\n";
        }
        WriteBytes(Dir / "monster.sou", Sou.Bytes());
        const TRun Run = Spawn(CommandLine, Case.Args, Dir.Path(), Case.Lost);
        EXPECT_EQ(Run.Status, 1);
        EXPECT_EQ(Run.Err, LostOutput(Case.Lost));
        EXPECT_EQ(Names(Dir / "out").size(), Case.Entries);
#ifndef _WIN32
        // What head printed.
        EXPECT_EQ(Run.Out, Case.Lost == TLost::GoneReader ? First : "");
#endif
    }
}

TEST(CommandLine, MakesAMissingFolderButNoFolderAboveIt)
{
    TTempDir Dir;
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    WriteBytes(Dir / "monster.sou", Sou.Bytes());

    TRun Run = Spawn(CommandLine, {"monster.sou", "voices"}, Dir.Path());
    EXPECT_EQ(Run.Status, 0) << Run.Err;
    EXPECT_EQ(Names(Dir / "voices"), std::vector<std::string>{"1.wav"});

    Run = Spawn(CommandLine, {"monster.sou", "above/voices"}, Dir.Path());
    EXPECT_EQ(Run.Status, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, Boxed("Cannot create folder \"" + U8(Dir / "above" / "voices") + "\". " + MissingFolderReason()));
    EXPECT_FALSE(fs::exists(Dir / "above"));

    // A speech file that can't be opened leaves no folder behind.
    Run = Spawn(CommandLine, {"missing.sou", "more"}, Dir.Path());
    EXPECT_EQ(Run.Status, 1);
    EXPECT_EQ(Run.Err, Boxed("Cannot open file \"" + U8(Dir / "missing.sou") + "\". " + MissingFileReason()));
    EXPECT_FALSE(fs::exists(Dir / "more"));

    // A folder that was there stays, left empty: only what the run made goes.
    WriteBytes(Dir / "riff.sou", TSouBuilder("RIFF").Bytes());
    fs::create_directory(Dir / "mine");
    Run = Spawn(CommandLine, {"riff.sou", "mine"}, Dir.Path());
    EXPECT_EQ(Run.Status, 1);
    EXPECT_EQ(Run.Out, "SOU block missing!\n");
    EXPECT_TRUE(fs::is_directory(Dir / "mine"));
}

TEST(CommandLine, NeverWritesTheSpeechFileAndReplacesANameInTheWayAsAName)
{
    TTempDir Dir;
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    Sou.Add({.Samples = Ramp(12)});
    fs::create_directory(Dir / "out");
    // The speech file stands where the first WAVE file goes.
    WriteBytes(Dir / "out" / "1.wav", Sou.Bytes());
    TRun Run = Spawn(CommandLine, {"out/1.wav", "out"}, Dir.Path());
    EXPECT_EQ(Run.Status, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, Boxed("Cannot create file \"" + U8(Dir / "out" / "1.wav") + "\". " + BusyReason()));
    EXPECT_EQ(ReadBytes(Dir / "out" / "1.wav"), Sou.Bytes());
#ifndef _WIN32

    // A link in the way to a file outside the folder: the link goes, the
    // file stays as it was. (Wine's links are the core's Windows tests'.)
    WriteBytes(Dir / "monster.sou", Sou.Bytes());
    WriteBytes(Dir / "keep", {'k', 'e', 'e', 'p'});
    fs::remove(Dir / "out" / "1.wav");
    fs::create_symlink(Dir / "keep", Dir / "out" / "2.wav");
    Run = Spawn(CommandLine, {"monster.sou", "out"}, Dir.Path());
    EXPECT_EQ(Run.Status, 0) << Run.Err;
    EXPECT_EQ(ReadBytes(Dir / "keep"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::is_symlink(Dir / "out" / "2.wav"));
    EXPECT_EQ(ReadBytes(Dir / "out" / "2.wav").size(), 44u + 12u);
#endif
}

TEST(CommandLine, TakesAndPrintsNamesInAnyScript)
{
    TTempDir Dir;
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    const auto Bad = Sou.Add({.Samples = Ramp(10), .Codec = 3});
    // \u00fc, \u20ac, \u65e5\u672c and a letter beyond the BMP, \U0001D49C.
    const std::string Scripts = " \xC3\xBC \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9D\x92\x9C";
    fs::create_directory(Dir.Path() / Named("Quelle" + Scripts));
    const fs::path In = Dir.Path() / Named("Quelle" + Scripts) / Named("monster" + Scripts + ".sou");
    const fs::path Out = Dir.Path() / Named("Stimmen" + Scripts);
    WriteBytes(In, Sou.Bytes());
    TRun Run = Spawn(CommandLine, {U8(In), U8(Out)}, Dir.Path());
    EXPECT_EQ(Run.Status, 1);
    EXPECT_EQ(Run.Out, "Unmanaged codec 3 at offset " + std::to_string(Bad.Codec) + "\nSBL block missing! at offset " +
                           std::to_string(Bad.Codec + 1) + "\n");
    EXPECT_EQ(Names(Out), std::vector<std::string>{"1.wav"});
    // An error names the path in the same letters.
    fs::remove(In);
    Run = Spawn(CommandLine, {U8(In), U8(Out)}, Dir.Path());
    EXPECT_EQ(Run.Err, Boxed("Cannot open file \"" + U8(In) + "\". " + MissingFileReason()));
}
#ifndef _WIN32

TEST(CommandLine, TakesLinuxNamesAsTheSystemHasThemAndShowsThemApart)
{
    // Latin-1 names, which are no UTF-8: the two folders differ only in a
    // byte that isn't UTF-8, and are shown with it as \xE9 or \xE8. The
    // first run reads a speech file so named too.
    struct TNameCase {
        std::string Source, Folder, ShownFolder;
        uint8_t Rate;
    };
    const TNameCase Table[] = {
        {"monster-\xE9.sou", "voix-\xE9t\xE9", "voix-\\xE9t\\xE9", 165},
        {"monster.sou", "voix-\xE8t\xE8", "voix-\\xE8t\\xE8", 210},
    };
    TTempDir Dir;
    std::vector<std::string> Twelve;
    for (int I = 1; I <= 12; ++I)
        Twelve.push_back(std::to_string(I) + ".wav");
    std::sort(Twelve.begin(), Twelve.end());
    for (const TNameCase& Case : Table) {
        SCOPED_TRACE(Case.ShownFolder);
        TSouBuilder Sou;
        for (int I = 0; I < 12; ++I)
            Sou.Add({.Samples = Ramp(10 + I), .Rate = Case.Rate});
        WriteBytes(Dir / Case.Source, Sou.Bytes());
        WriteBytes(Dir / "driver.sou", Sou.Bytes());
        fs::create_directory(Dir / "driver");
        Spawn(Driver, {(Dir / "driver.sou").string(), (Dir / "driver").string()}, Dir.Path());

        TRun Run = Spawn(CommandLine, {Case.Source, Case.Folder}, Dir.Path());
        EXPECT_EQ(Run.Status, 0) << Run.Err;
        EXPECT_EQ(Run.Out, "All done! 12 files dumped\n");
        ASSERT_EQ(Names(Dir / "driver"), Twelve);
        EXPECT_EQ(Names(Dir / Case.Folder), Twelve);
        for (const std::string& File : Names(Dir / Case.Folder))
            EXPECT_EQ(ReadBytes(Dir / Case.Folder / File), ReadBytes(Dir / "driver" / File)) << File;
        fs::remove_all(Dir / "driver");
        fs::remove(Dir / "driver.sou");

        // Missing, a file is named in the error with its bytes shown.
        Run = Spawn(CommandLine, {Case.Folder + ".sou", "out"}, Dir.Path());
        EXPECT_EQ(Run.Status, 1);
        EXPECT_EQ(Run.Err, Boxed("Cannot open file \"" + Dir.Path().string() + "/" + Case.ShownFolder + ".sou\". " +
                                 MissingFileReason()));
    }
    // Each folder holds its own run's files, and no third folder was made.
    EXPECT_EQ(Names(Dir.Path()), (std::vector<std::string>{Table[0].Source, Table[1].Source, Table[1].Folder,
                                                           Table[0].Folder}));
}
#endif

#ifdef _WIN32
// A resource's bytes, or nothing when Module has none of that name.
std::vector<char> ResourceBytes(HMODULE Module, LPCWSTR Type, LPCWSTR Name)
{
    const HRSRC Found = FindResourceW(Module, Name, Type);
    if (Found == nullptr)
        return {};
    const char* Data = static_cast<const char*>(LockResource(LoadResource(Module, Found)));
    return std::vector<char>(Data, Data + SizeofResource(Module, Found));
}

TEST(CommandLine, CarriesTheWindowsManifestAndVersionRecord)
{
    // The tests carry the window's resources, whose values their own test
    // reads; the command line's must be the same bytes.
    const HMODULE Window = GetModuleHandleW(nullptr);
    const HMODULE Console = LoadLibraryExW(CommandLine.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(Console, nullptr);
    const std::vector<char> Manifest = ResourceBytes(Console, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
    const std::vector<char> Version = ResourceBytes(Console, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1));
    FreeLibrary(Console);
    EXPECT_FALSE(Manifest.empty());
    EXPECT_EQ(Manifest, ResourceBytes(Window, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1)));
    EXPECT_FALSE(Version.empty());
    EXPECT_EQ(Version, ResourceBytes(Window, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1)));
    // And the system reads its version from the file.
    DWORD Ignored = 0;
    EXPECT_GT(GetFileVersionInfoSizeW(CommandLine.c_str(), &Ignored), 0u);
}
#endif

} // namespace
