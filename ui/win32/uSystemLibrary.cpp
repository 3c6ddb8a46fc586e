#include "uSystemLibrary.h"

#include <string>

namespace SystemLibrary {

namespace {

// Not in XP's headers; the values are the system's.
constexpr DWORD LoadLibrarySearchSystem32 = 0x00000800;
constexpr DWORD LoadWithAlteredSearchPath = 0x00000008;

template <typename TFunc> TFunc Kernel32Function(const char* Name)
{
    return Function<TFunc>(GetModuleHandleW(L"kernel32.dll"), Name);
}

} // namespace

void RestrictDllSearch()
{
    using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
    using TSetDllDirectoryW = BOOL(WINAPI*)(LPCWSTR);
    if (auto* SetDefault = Kernel32Function<TSetDefaultDllDirectories>("SetDefaultDllDirectories"))
        if (SetDefault(LoadLibrarySearchSystem32))
            return;
    // XP SP1 on: an empty string takes the current folder off the search.
    if (auto* SetDirectory = Kernel32Function<TSetDllDirectoryW>("SetDllDirectoryW"))
        SetDirectory(L"");
}

HMODULE Load(const wchar_t* Name)
{
    wchar_t Folder[MAX_PATH];
    const UINT Length = GetSystemDirectoryW(Folder, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH)
        return nullptr;
    const std::wstring Path = std::wstring(Folder, Length) + L'\\' + Name;
    // The altered search path looks for the DLL's own imports beside it,
    // in the system folder, rather than beside the program.
    return LoadLibraryExW(Path.c_str(), nullptr, LoadWithAlteredSearchPath);
}

} // namespace SystemLibrary
