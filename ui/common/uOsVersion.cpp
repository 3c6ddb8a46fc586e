#include "uOsVersion.h"

#ifdef _WIN32
#include <windows.h>
#endif

#ifdef _WIN32
namespace {

// GetVersionEx answers what the manifest claims to support; the kernel's
// own RtlGetVersion tells the truth. False when it can't be asked.
bool ReadRealVersion(OSVERSIONINFOW& Info)
{
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE NtDll = GetModuleHandleW(L"ntdll.dll");
    if (!NtDll)
        return false;
    auto* GetVersion = reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void*>(GetProcAddress(NtDll, "RtlGetVersion")));
    Info = {};
    Info.dwOSVersionInfoSize = sizeof(Info);
    return GetVersion && GetVersion(&Info) == 0;
}

} // namespace
#endif

int RealOsMajorVersion()
{
#ifdef _WIN32
    OSVERSIONINFOW Info;
    return ReadRealVersion(Info) ? static_cast<int>(Info.dwMajorVersion) : 0;
#else
    // Major versions below 6 are Windows XP and Server 2003, whose shell
    // has no folder mode in its item dialog. Other systems have no such
    // past: their own folder dialog is always the one, whatever the
    // kernel's release number.
    return 6;
#endif
}

#ifdef _WIN32
bool RealOsIsAtLeast(int Major, int Minor, int Build)
{
    OSVERSIONINFOW Info;
    if (!ReadRealVersion(Info))
        return false;
    const int HaveMajor = static_cast<int>(Info.dwMajorVersion);
    const int HaveMinor = static_cast<int>(Info.dwMinorVersion);
    if (HaveMajor != Major)
        return HaveMajor > Major;
    if (HaveMinor != Minor)
        return HaveMinor > Minor;
    return static_cast<int>(Info.dwBuildNumber) >= Build;
}
#endif

TOsMajorVersionFunc GetOsMajorVersion = RealOsMajorVersion;
