#pragma once
// DLLs from the system's own folder only. Windows looks for a DLL in the
// program's folder first unless it is a KnownDLL, and a portable program
// is unpacked where downloads land: a DLL planted beside it would run
// inside it. So the program imports KnownDLLs alone (and the common
// controls, which its manifest takes from the side-by-side store), and
// loads anything else here, by its full path.

#include <windows.h>

namespace SystemLibrary {

// Called first thing: DLLs that the program and the system's own code
// (the dialogs, COM) load by name later come from the system folder only
// where the system can say so (Windows 8 on, 7 and Vista with their
// update); elsewhere the current folder at least is no longer searched.
void RestrictDllSearch();

// The DLL of that name from the system folder, loaded once and kept for
// the process's life; nullptr when there is none.
HMODULE Load(const wchar_t* Name);

// The function Name of a loaded DLL, or nullptr (also for no DLL).
template <typename TFunc> TFunc Function(HMODULE Module, const char* Name)
{
    return Module ? reinterpret_cast<TFunc>(reinterpret_cast<void*>(GetProcAddress(Module, Name))) : nullptr;
}

} // namespace SystemLibrary
