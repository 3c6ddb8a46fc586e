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

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// A path as the programs print it, in UTF-8, and a name from UTF-8 (a
// narrow string alone is in the ANSI code page on Windows).
std::string U8(const fs::path& Path) { return StringToUtf8(ToString(Path)); }
fs::path Named(const std::string& Utf8) { return fs::path(Utf8ToString(Utf8)); }

// The error box's words for Text: a full stop after a character above it.
std::string Boxed(const std::string& Text) { return !Text.empty() && Text.back() > '.' ? Text + "." : Text; }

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

int Start(const fs::path& Program, const std::vector<std::string>& Args, const fs::path& Dir, const fs::path& OutFile,
          const fs::path& ErrFile)
{
    SECURITY_ATTRIBUTES Inherit{sizeof(Inherit), nullptr, TRUE};
    const THandle Out(CreateFileW(OutFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inherit, CREATE_ALWAYS, 0, nullptr));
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
TRun Spawn(const fs::path& Program, const std::vector<std::string>& Args, const fs::path& Dir)
{
    const fs::path OutFile = Dir / ".stdout", ErrFile = Dir / ".stderr";
    const int Status = Start(Program, Args, Dir, OutFile, ErrFile);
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
    // What the error box says, or nothing.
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
                         {"1.wav"}, 1, ""});
    }
    {
        TSouBuilder Sou;
        const auto Bad = Sou.Add({.Samples = Ramp(10), .Type = 2});
        Table.push_back({"an unexpected block type", Sou.Bytes(),
                         "Unexpected blocktype of 2 at offset " + std::to_string(Bad.Type) +
                             "\nSBL block missing! at offset " + std::to_string(Bad.Type + 1) + "\n",
                         {}, 1, ""});
    }
    {
        TSouBuilder Sou;
        const auto Bad = Sou.Add({.Samples = Ramp(10), .BlockLength = 1});
        Table.push_back({"a block too short", Sou.Bytes(),
                         "Unexpected block length of 1 at offset " + std::to_string(Bad.BlockLength) +
                             "\nSBL block missing! at offset " + std::to_string(Bad.BlockLength + 5) + "\n",
                         {}, 1, ""});
    }
    Table.push_back({"no speech file", TSouBuilder("RIFF").Bytes(), "SOU block missing!\n", {}, 1, ""});
    Table.push_back({"an empty file", {}, "SOU block missing!\n", {}, 1, ""});
    Table.push_back({"the head alone", TSouBuilder().Bytes(), "SBL block missing! at offset 4\n", {}, 1, ""});
    {
        TSouBuilder Sou;
        Sou.Add({.Samples = Ramp(10)});
        const auto Cut = Sou.Add({.Samples = Ramp(40)});
        std::vector<uint8_t> All = Sou.Bytes();
        All.resize(static_cast<size_t>(Cut.Samples + 20));
        // The second file keeps the whole pieces read, under an honest header.
        Table.push_back({"samples cut short", All, "", {"1.wav", "2.wav"}, 1, "Stream read error."});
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
        EXPECT_EQ(Run.Err, Case.Error.empty() ? "" : Case.Error + "\n");
        EXPECT_EQ(Names(Dir / "out"), Case.Files);
        EXPECT_EQ(Names(Dir / "driver"), Case.Files);
        for (const std::string& File : Case.Files)
            EXPECT_EQ(ReadBytes(Dir / "out" / File), ReadBytes(Dir / "driver" / File)) << File;
        EXPECT_EQ(ReadBytes(Dir / "monster.sou"), Case.Bytes) << "the speech file changed";
    }
}

TEST(CommandLine, ItsArgumentsAsCommandLineUsersExpectThem)
{
    const std::string Try = "Try 'speech-extract --help' for more information.\n";
    const std::string Version = "speech-extract (Speech Extractor) " SPEECH_PROJECT_VERSION "\n";
    struct TArgsCase {
        std::vector<std::string> Args;
        int Status;
        std::string Out;
        std::string Err;
    };
    const TArgsCase Table[] = {
        {{}, 2, "", "speech-extract: missing FILE and DIR\n" + Try},
        {{"monster.sou"}, 2, "", "speech-extract: missing DIR after 'monster.sou'\n" + Try},
        {{"a", "b", "c"}, 2, "", "speech-extract: extra operand 'c'\n" + Try},
        {{"-x", "a", "b"}, 2, "", "speech-extract: unknown option '-x'\n" + Try},
        {{"a", "b", "--verbose"}, 2, "", "speech-extract: unknown option '--verbose'\n" + Try},
        {{"", "b"}, 2, "", "speech-extract: an empty name for FILE or DIR\n" + Try},
        {{"--version"}, 0, Version, ""},
        {{"-V", "--help"}, 0, Version, ""},
        {{"a", "b", "--version"}, 0, Version, ""},
        {{"--bogus", "--version"}, 2, "", "speech-extract: unknown option '--bogus'\n" + Try},
        // Names the speech file would have, and doesn't.
        {{"--", "--version", "b"}, 1, "", "@--version"},
        {{"-", "b"}, 1, "", "@-"},
    };
    for (const TArgsCase& Case : Table) {
        std::string Shown;
        for (const auto& A : Case.Args)
            Shown += "[" + A + "] ";
        SCOPED_TRACE(Shown);
        TTempDir Dir;
        const TRun Run = Spawn(CommandLine, Case.Args, Dir.Path());
        std::string Err = Case.Err;
        if (Err.rfind('@', 0) == 0)
            Err = Boxed("Cannot open file \"" + U8(Dir / Err.substr(1)) + "\". " + MissingFileReason()) + "\n";
        EXPECT_EQ(Run.Status, Case.Status);
        EXPECT_EQ(Run.Out, Case.Out);
        EXPECT_EQ(Run.Err, Err);
        EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{}) << "a refused command line made something";
    }
    for (const char* Help : {"--help", "-h"}) {
        TTempDir Dir;
        const TRun Run = Spawn(CommandLine, {Help, "--bogus"}, Dir.Path());
        EXPECT_EQ(Run.Status, 0) << Help;
        EXPECT_EQ(Run.Out.rfind("Usage: speech-extract [OPTION]... FILE DIR\n", 0), 0u) << Run.Out;
        EXPECT_NE(Run.Out.find("  -V, --version"), std::string::npos) << Run.Out;
        EXPECT_EQ(Run.Err, "");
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
    EXPECT_EQ(Run.Err,
              Boxed("Cannot create folder \"" + U8(Dir / "above" / "voices") + "\". " + MissingFolderReason()) + "\n");
    EXPECT_FALSE(fs::exists(Dir / "above"));

    // A speech file that can't be opened leaves no folder behind.
    Run = Spawn(CommandLine, {"missing.sou", "more"}, Dir.Path());
    EXPECT_EQ(Run.Status, 1);
    EXPECT_EQ(Run.Err, Boxed("Cannot open file \"" + U8(Dir / "missing.sou") + "\". " + MissingFileReason()) + "\n");
    EXPECT_FALSE(fs::exists(Dir / "more"));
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
    EXPECT_EQ(Run.Err, Boxed("Cannot create file \"" + U8(Dir / "out" / "1.wav") + "\". " + BusyReason()) + "\n");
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
    EXPECT_EQ(Run.Err, Boxed("Cannot open file \"" + U8(In) + "\". " + MissingFileReason()) + "\n");
}

} // namespace
