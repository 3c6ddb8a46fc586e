// read_console PROGRAM [ARG...]: runs PROGRAM on a console of its own, its
// standard output and error that console, and then prints what the console
// shows, row by row without the spaces that fill them, in UTF-8 on its own
// standard output; exits with PROGRAM's status. For the tests of what a
// console program prints where a person reads it.

#include <windows.h>

#include <string>
#include <vector>

namespace {

void Print(HANDLE Out, const std::wstring& Text)
{
    const int Size = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string Bytes(static_cast<size_t>(Size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Bytes.data(), Size, nullptr, nullptr);
    DWORD Wrote = 0;
    WriteFile(Out, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Wrote, nullptr);
}

// A command line that gives each argument back to the program as it is,
// for arguments without quotes or trailing backslashes.
std::wstring Quoted(int argc, wchar_t** argv)
{
    std::wstring Line;
    for (int I = 1; I < argc; ++I)
        Line += (I > 1 ? L" \"" : L"\"") + std::wstring(argv[I]) + L"\"";
    return Line;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    // Where this program reports, before a console of its own takes the
    // standard handles.
    const HANDLE Report = GetStdHandle(STD_OUTPUT_HANDLE);
    FreeConsole();
    if (!AllocConsole())
        return 3;
    SECURITY_ATTRIBUTES Inherit{sizeof(Inherit), nullptr, TRUE};
    const HANDLE Screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &Inherit, OPEN_EXISTING, 0, nullptr);
    if (Screen == INVALID_HANDLE_VALUE)
        return 3;
    // Wide enough that no line the program writes wraps.
    const SHORT Columns = 400, Rows = 50;
    SetConsoleScreenBufferSize(Screen, COORD{Columns, Rows});
    CONSOLE_SCREEN_BUFFER_INFO Info{};
    if (!GetConsoleScreenBufferInfo(Screen, &Info))
        return 3;

    STARTUPINFOW Start{};
    Start.cb = sizeof(Start);
    Start.dwFlags = STARTF_USESTDHANDLES;
    Start.hStdInput = nullptr;
    Start.hStdOutput = Screen;
    Start.hStdError = Screen;
    PROCESS_INFORMATION Process{};
    std::wstring Line = Quoted(argc, argv);
    if (!CreateProcessW(argv[1], Line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Start, &Process))
        return 4;
    WaitForSingleObject(Process.hProcess, INFINITE);
    DWORD Status = 4;
    GetExitCodeProcess(Process.hProcess, &Status);
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);

    std::wstring Shown;
    std::vector<wchar_t> Row(static_cast<size_t>(Info.dwSize.X));
    for (SHORT Y = 0; Y < Info.dwSize.Y; ++Y) {
        DWORD Got = 0;
        if (!ReadConsoleOutputCharacterW(Screen, Row.data(), static_cast<DWORD>(Row.size()), COORD{0, Y}, &Got))
            return 5;
        std::wstring Text(Row.data(), Got);
        Text.erase(Text.find_last_not_of(L' ') + 1);
        if (!Text.empty())
            Shown += Text + L"\n";
    }
    CloseHandle(Screen);
    Print(Report, Shown);
    return static_cast<int>(Status);
}
