// hold_file PATH: opens an existing file for reading and writing, shared
// with no one, says "held" on standard output, and keeps it open until its
// standard input ends. Another process, for the tests of a file in use.

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    HANDLE File = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return 1;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char Byte;
    DWORD Got = 0;
    HANDLE In = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(In, &Byte, 1, &Got, nullptr) && Got > 0) {
    }
    CloseHandle(File);
    return 0;
}
