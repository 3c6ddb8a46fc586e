// Runs the Win32 window's tests inside the application object, so that COM
// and the common controls are set up as the program sets them up.
//   win_ui_tests [--dpi=N] [--os-major=N[.M]] [GoogleTest flags]
// --dpi tells the DPI the screen is set to (default 96); --os-major the
// system's major version the prefix is set to (5 for XP, 6 for 7, 10), and
// its minor one where it matters (6.3 for 8.1).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "uApplication.h"

UINT ExpectedDpi = 96;
int ExpectedOsMajor = 0;
int ExpectedOsMinor = 0;

namespace {

// The kernel's word, read here on its own, not through the window's code.
bool KernelVersion(OSVERSIONINFOW& Info)
{
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto GetVersion = reinterpret_cast<TRtlGetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    Info = {};
    Info.dwOSVersionInfoSize = sizeof(Info);
    return GetVersion && GetVersion(&Info) == 0;
}

} // namespace

// Windows 8 (6.2) or later. Where the row names its system (--os-major),
// its word: a prefix left at another version fools the kernel's answer as
// much as the window's. Otherwise the kernel's word.
bool SystemIsWindows8OrLater()
{
    if (ExpectedOsMajor != 0)
        return ExpectedOsMajor > 6 || (ExpectedOsMajor == 6 && ExpectedOsMinor >= 2);
    OSVERSIONINFOW Info;
    if (!KernelVersion(Info))
        return false;
    return Info.dwMajorVersion > 6 || (Info.dwMajorVersion == 6 && Info.dwMinorVersion >= 2);
}

// Windows 10 1709 (build 16299) or later, whose UI Automation raises
// notifications, with a client that listens, by the system's own answers:
// its version, its UI Automation's functions and UiaClientsAreListening.
// A row below 10 has none.
bool SystemTakesUiaNotifications()
{
    OSVERSIONINFOW Info;
    if ((ExpectedOsMajor != 0 && ExpectedOsMajor < 10) || !KernelVersion(Info) || Info.dwMajorVersion < 10 ||
        (Info.dwMajorVersion == 10 && Info.dwBuildNumber < 16299))
        return false;
    wchar_t Folder[MAX_PATH];
    const UINT Length = GetSystemDirectoryW(Folder, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH)
        return false;
    const HMODULE Uia = LoadLibraryW((std::wstring(Folder, Length) + L"\\uiautomationcore.dll").c_str());
    using TClientsAreListening = BOOL(WINAPI*)();
    const auto Listening = Uia ? reinterpret_cast<TClientsAreListening>(
                                     reinterpret_cast<void*>(GetProcAddress(Uia, "UiaClientsAreListening")))
                               : nullptr;
    return Uia && GetProcAddress(Uia, "UiaRaiseNotificationEvent") && GetProcAddress(Uia, "UiaHostProviderFromHwnd") &&
           Listening && Listening();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int I = 1; I < argc; ++I)
        if (std::strncmp(argv[I], "--dpi=", 6) == 0)
            ExpectedDpi = static_cast<UINT>(std::atoi(argv[I] + 6));
        else if (std::strncmp(argv[I], "--os-major=", 11) == 0) {
            ExpectedOsMajor = std::atoi(argv[I] + 11);
            if (const char* Minor = std::strchr(argv[I] + 11, '.'))
                ExpectedOsMinor = std::atoi(Minor + 1);
        }
    TApplication Application;
    return RUN_ALL_TESTS();
}
