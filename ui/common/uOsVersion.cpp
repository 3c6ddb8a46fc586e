#include "uOsVersion.h"

#ifdef _WIN32
#include <windows.h>
#endif

int RealOsMajorVersion()
{
#ifdef _WIN32
    // GetVersionEx answers what the manifest claims to support; the kernel's
    // own RtlGetVersion tells the truth.
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    if (HMODULE NtDll = GetModuleHandleW(L"ntdll.dll")) {
        if (auto* GetVersion =
                reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void*>(GetProcAddress(NtDll, "RtlGetVersion")))) {
            OSVERSIONINFOW Info{};
            Info.dwOSVersionInfoSize = sizeof(Info);
            if (GetVersion(&Info) == 0)
                return static_cast<int>(Info.dwMajorVersion);
        }
    }
    return 0;
#else
    // Major versions below 6 are Windows XP and Server 2003, whose shell
    // has no folder mode in its item dialog. Other systems have no such
    // past: their own folder dialog is always the one, whatever the
    // kernel's release number.
    return 6;
#endif
}

TOsMajorVersionFunc GetOsMajorVersion = RealOsMajorVersion;
