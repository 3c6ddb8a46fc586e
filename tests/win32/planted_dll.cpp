// Stands in for a system DLL, planted beside a program under the system
// DLL's name. Loaded, it leaves a marker beside itself (its own path with
// ".loaded" added); every name it exports is this one do-nothing function,
// so that an import of the real DLL's names would bind to it.

#include <windows.h>

extern "C" int Planted() { return 0; }

extern "C" BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, void*)
{
    if (Reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t Path[MAX_PATH + 16] = {};
    const DWORD Length = GetModuleFileNameW(Instance, Path, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH)
        return TRUE;
    lstrcatW(Path, L".loaded");
    HANDLE Marker = CreateFileW(Path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Marker != INVALID_HANDLE_VALUE)
        CloseHandle(Marker);
    return TRUE;
}
