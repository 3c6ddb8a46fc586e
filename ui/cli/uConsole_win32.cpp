#include "uConsole.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace Console {

namespace {

// WriteConsoleW and WriteFile each take at most this much at a time.
constexpr DWORD Chunk = 8192;

// Hands Data to WriteSome(Units, Count, Wrote) a chunk at a time until all
// of it is taken. False, with the system's code in Error, when a call fails
// or takes nothing.
template <typename TUnit, typename TWriteSome>
bool WriteInChunks(const TUnit* Data, size_t Size, TWriteSome WriteSome, OsFile::TError& Error)
{
    size_t Done = 0;
    while (Done < Size) {
        const DWORD Count = static_cast<DWORD>(std::min<size_t>(Size - Done, Chunk));
        DWORD Wrote = 0;
        if (!WriteSome(Data + Done, Count, Wrote)) {
            Error = GetLastError();
            return false;
        }
        if (Wrote == 0) {
            Error = ERROR_WRITE_FAULT;
            return false;
        }
        Done += Wrote;
    }
    return true;
}

} // namespace

void TakeALostReaderAsAFailedWrite() {}

bool Write(TStream Stream, const String& Text, OsFile::TError& Error)
{
    const HANDLE Handle = GetStdHandle(Stream == TStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (Handle == INVALID_HANDLE_VALUE || Handle == nullptr) {
        // A program started without the stream has nothing to write to.
        Error = ERROR_INVALID_HANDLE;
        return false;
    }
    // Only a console answers for its mode; a file or a pipe gets bytes.
    DWORD Mode = 0;
    if (GetConsoleMode(Handle, &Mode))
        return WriteInChunks(
            reinterpret_cast<const wchar_t*>(Text.data()), Text.size(),
            [Handle](const wchar_t* Units, DWORD Count, DWORD& Wrote) {
                return WriteConsoleW(Handle, Units, Count, &Wrote, nullptr) != 0;
            },
            Error);
    String Lines;
    Lines.reserve(Text.size() + Text.size() / 16);
    for (const char16_t C : Text) {
        if (C == u'\n')
            Lines += u'\r';
        Lines += C;
    }
    const std::string Bytes = StringToUtf8(Lines);
    return WriteInChunks(
        Bytes.data(), Bytes.size(),
        [Handle](const char* Units, DWORD Count, DWORD& Wrote) {
            return WriteFile(Handle, Units, Count, &Wrote, nullptr) != 0;
        },
        Error);
}

bool MakeFolder(const String& Path, bool& Made, OsFile::TError& Error)
{
    Made = CreateDirectoryW(reinterpret_cast<const wchar_t*>(Path.c_str()), nullptr);
    if (Made)
        return true;
    Error = GetLastError();
    return Error == ERROR_ALREADY_EXISTS;
}

void RemoveEmptyFolder(const String& Path) { RemoveDirectoryW(reinterpret_cast<const wchar_t*>(Path.c_str())); }

} // namespace Console
