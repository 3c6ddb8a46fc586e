#include "uConsole.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace Console {

namespace {

// WriteConsoleW and WriteFile each take at most this much at a time.
constexpr DWORD Chunk = 8192;

bool WriteConsoleText(HANDLE Handle, const String& Text)
{
    size_t Done = 0;
    while (Done < Text.size()) {
        const DWORD Count = static_cast<DWORD>(std::min<size_t>(Text.size() - Done, Chunk));
        DWORD Wrote = 0;
        if (!WriteConsoleW(Handle, reinterpret_cast<const wchar_t*>(Text.data() + Done), Count, &Wrote, nullptr) ||
            Wrote == 0)
            return false;
        Done += Wrote;
    }
    return true;
}

bool WriteBytes(HANDLE Handle, const std::string& Bytes)
{
    size_t Done = 0;
    while (Done < Bytes.size()) {
        const DWORD Count = static_cast<DWORD>(std::min<size_t>(Bytes.size() - Done, Chunk));
        DWORD Wrote = 0;
        if (!WriteFile(Handle, Bytes.data() + Done, Count, &Wrote, nullptr) || Wrote == 0)
            return false;
        Done += Wrote;
    }
    return true;
}

} // namespace

bool Write(TStream Stream, const String& Text)
{
    const HANDLE Handle = GetStdHandle(Stream == TStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (Handle == INVALID_HANDLE_VALUE || Handle == nullptr)
        return false;
    // Only a console answers for its mode; a file or a pipe gets bytes.
    DWORD Mode = 0;
    if (GetConsoleMode(Handle, &Mode))
        return WriteConsoleText(Handle, Text);
    String Lines;
    Lines.reserve(Text.size() + Text.size() / 16);
    for (const char16_t C : Text) {
        if (C == u'\n')
            Lines += u'\r';
        Lines += C;
    }
    return WriteBytes(Handle, StringToUtf8(Lines));
}

bool MakeFolder(const String& Path, OsFile::TError& Error)
{
    if (CreateDirectoryW(reinterpret_cast<const wchar_t*>(Path.c_str()), nullptr))
        return true;
    Error = GetLastError();
    return Error == ERROR_ALREADY_EXISTS;
}

} // namespace Console
