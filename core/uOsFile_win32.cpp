#include "uOsFile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwctype>
#include <vector>

namespace OsFile {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 paths go to the system as they are");

const wchar_t* Wide(const String& Text) { return reinterpret_cast<const wchar_t*>(Text.c_str()); }

TOpenResult Opened(HANDLE Handle)
{
    if (Handle == INVALID_HANDLE_VALUE)
        return {INVALID_HANDLE_VALUE, false, GetLastError()};
    return {Handle, true, 0};
}

} // namespace

TOpenResult OpenRead(const String& FileName)
{
    // Others may go on reading and writing it, but not delete or rename it.
    return Opened(CreateFileW(Wide(FileName), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

namespace {

// Where a handle's file really is, or empty where the system can't say
// (XP has no such call).
String FinalPath(HANDLE File)
{
    using TGetFinalPath = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    static const auto GetFinalPath = reinterpret_cast<TGetFinalPath>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    if (!GetFinalPath)
        return {};
    std::vector<wchar_t> Buffer(MAX_PATH);
    DWORD Length = GetFinalPath(File, Buffer.data(), static_cast<DWORD>(Buffer.size()), 0);
    if (Length >= Buffer.size()) {
        Buffer.resize(Length + 1);
        Length = GetFinalPath(File, Buffer.data(), static_cast<DWORD>(Buffer.size()), 0);
    }
    if (Length == 0 || Length >= Buffer.size())
        return {};
    String Path(reinterpret_cast<const char16_t*>(Buffer.data()), Length);
    if (Path.rfind(u"\\\\?\\UNC\\", 0) == 0)
        Path = u"\\" + Path.substr(7);
    else if (Path.rfind(u"\\\\?\\", 0) == 0)
        Path = Path.substr(4);
    return Path;
}

bool SamePath(const String& A, const String& B)
{
    if (A.size() != B.size())
        return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (towlower(static_cast<wint_t>(A[I])) != towlower(static_cast<wint_t>(B[I])))
            return false;
    return true;
}

// Where a name would really be if it named a file of its folder: the
// folder's final path (through whatever link, mapped drive, SUBST drive,
// mounted volume or short name leads to it) joined with the name's own
// last part; empty where the system can't say.
String FinalPathInFolder(const String& FileName)
{
    const String Full = FullPath(FileName);
    const size_t Slash = Full.find_last_of(u"\\/");
    if (Slash == String::npos || Slash + 1 >= Full.size())
        return {};
    // A drive's root keeps its backslash: "C:" alone is the drive's current
    // folder.
    const String Folder = Full.substr(0, Slash == 2 && Full[1] == u':' ? Slash + 1 : Slash);
    const HANDLE Dir = CreateFileW(Wide(Folder), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (Dir == INVALID_HANDLE_VALUE)
        return {};
    String Path = FinalPath(Dir);
    CloseHandle(Dir);
    if (Path.empty())
        return {};
    if (Path.back() != u'\\')
        Path += u'\\';
    return Path + Full.substr(Slash + 1);
}

// Takes the name out of the way of a new file, or says why not. The name
// is taken as itself: a reparse point (a symbolic link, a junction) is
// deleted as a link, and then only when the file it leads to isn't in use;
// a name that the system resolves to a file elsewhere without telling it
// for a link (a Unix symbolic link under Wine, whose delete would delete
// the file it leads to) is left alone and refused as taken. A file anyone
// has open, under this name or another, isn't deleted: the system refuses
// that as a sharing violation.
DWORD ClearName(const String& FileName)
{
    const HANDLE Name = CreateFileW(Wide(FileName), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (Name == INVALID_HANDLE_VALUE)
        return ERROR_FILE_EXISTS; // there, but can't be told what it is
    BY_HANDLE_FILE_INFORMATION Info{};
    const bool Told = GetFileInformationByHandle(Name, &Info) != 0;
    const String Final = FinalPath(Name);
    CloseHandle(Name);
    if (!Told)
        return ERROR_FILE_EXISTS;
    if (Info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Asked through the link, for a read shared with no one.
        const HANDLE Target =
            CreateFileW(Wide(FileName), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (Target != INVALID_HANDLE_VALUE)
            CloseHandle(Target);
        else if (GetLastError() == ERROR_SHARING_VIOLATION)
            return ERROR_SHARING_VIOLATION;
    } else if (!Final.empty()) {
        // Judged where the name really stands: in a folder reached through
        // a link every name's final path is spelled otherwise than the path
        // given, and is still the folder's own file.
        const String Here = FinalPathInFolder(FileName);
        if (!SamePath(Final, Here.empty() ? FullPath(FileName) : Here))
            return ERROR_FILE_EXISTS;
    }
    return DeleteFileW(Wide(FileName)) ? 0 : GetLastError();
}

} // namespace

TOpenResult Create(const String& FileName)
{
    // A new file under the name, shared with no one, never the file a name
    // in the way leads to: what stands there is taken out of the way as a
    // name and the file made in its place. A reparse point is taken as
    // itself, not followed, so a name taken again in between is refused.
    for (int Attempt = 0;; ++Attempt) {
        const HANDLE File = CreateFileW(Wide(FileName), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (File != INVALID_HANDLE_VALUE)
            return {File, true, 0};
        const DWORD Error = GetLastError();
        if ((Error != ERROR_FILE_EXISTS && Error != ERROR_ALREADY_EXISTS) || Attempt > 0)
            return {INVALID_HANDLE_VALUE, false, Error};
        if (const DWORD Refused = ClearName(FileName))
            return {INVALID_HANDLE_VALUE, false, Refused};
    }
}

namespace {

OVERLAPPED At(int64_t Offset)
{
    // On a handle opened for plain (not overlapped) use, an offset here
    // makes the call read or write there and return when done.
    OVERLAPPED Where{};
    Where.Offset = static_cast<DWORD>(static_cast<uint64_t>(Offset));
    Where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(Offset) >> 32);
    return Where;
}

} // namespace

int32_t ReadAt(THandle Handle, void* Buffer, int32_t Count, int64_t Offset)
{
    DWORD Done = 0;
    OVERLAPPED Where = At(Offset);
    if (!ReadFile(Handle, Buffer, static_cast<DWORD>(Count), &Done, &Where))
        // At or past the end a read with an offset fails with this; it is
        // an empty read, as on POSIX.
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<int32_t>(Done);
}

int32_t WriteAt(THandle Handle, const void* Buffer, int32_t Count, int64_t Offset)
{
    DWORD Done = 0;
    OVERLAPPED Where = At(Offset);
    if (!WriteFile(Handle, Buffer, static_cast<DWORD>(Count), &Done, &Where))
        return -1;
    return static_cast<int32_t>(Done);
}

int64_t Size(THandle Handle)
{
    LARGE_INTEGER Result;
    return GetFileSizeEx(Handle, &Result) ? Result.QuadPart : -1;
}

bool Close(THandle Handle) { return CloseHandle(Handle) != 0; }

bool Remove(const String& FileName, TError& Error)
{
    if (DeleteFileW(Wide(FileName)))
        return true;
    Error = GetLastError();
    return false;
}

// Windows keeps a file in use from being replaced by its share modes,
// whoever replaces it: a run needs no turn at its folder.
void HoldFolder(const String&) {}
bool TryHoldFolder(const String&, bool) { return true; }
void LetGoOfFolder() {}
std::chrono::milliseconds FolderWait{0};

String FullPath(const String& FileName)
{
    const DWORD Needed = GetFullPathNameW(Wide(FileName), 0, nullptr, nullptr);
    if (Needed == 0)
        return FileName;
    std::vector<wchar_t> Buffer(Needed);
    const DWORD Got = GetFullPathNameW(Wide(FileName), Needed, Buffer.data(), nullptr);
    if (Got == 0 || Got >= Needed)
        return FileName;
    return String(reinterpret_cast<const char16_t*>(Buffer.data()), Got);
}

String ErrorText(TError Error)
{
    wchar_t* Text = nullptr;
    const DWORD Length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(Error), 0, reinterpret_cast<wchar_t*>(&Text), 0, nullptr);
    String Result;
    if (Length != 0 && Text != nullptr)
        Result.assign(reinterpret_cast<const char16_t*>(Text), Length);
    LocalFree(Text);
    // The system ends its texts with a line break; the error line doesn't.
    while (!Result.empty() && (Result.back() == u'\r' || Result.back() == u'\n' || Result.back() == u' '))
        Result.pop_back();
    return Result;
}

} // namespace OsFile
