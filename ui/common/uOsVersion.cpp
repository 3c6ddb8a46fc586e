#include "uOsVersion.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <sys/utsname.h>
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
    utsname Name{};
    if (::uname(&Name) != 0)
        return 0;
    return std::atoi(Name.release);
#endif
}

TOsMajorVersionFunc GetOsMajorVersion = RealOsMajorVersion;
