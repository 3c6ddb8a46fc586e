// Runs the Win32 window's tests inside the application object, so that COM
// and the common controls are set up as the program sets them up.
//   win_ui_tests [--dpi=N] [--os-major=N] [GoogleTest flags]
// --dpi tells the DPI the screen is set to (default 96); --os-major the
// system's major version the prefix is set to (5 for XP, 6 for 7, 10).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "uApplication.h"

UINT ExpectedDpi = 96;
int ExpectedOsMajor = 0;

// Windows 8 (6.2) or later. Where the row names its system (--os-major),
// its word: a prefix left at another version fools the kernel's answer as
// much as the window's. The rows' 6 is Windows 7; none runs 8 or 8.1.
// Otherwise the kernel's word, read here on its own, not through the
// window's code.
bool SystemIsWindows8OrLater()
{
    if (ExpectedOsMajor != 0)
        return ExpectedOsMajor > 6;
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto GetVersion = reinterpret_cast<TRtlGetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    if (!GetVersion || GetVersion(&Info) != 0)
        return false;
    return Info.dwMajorVersion > 6 || (Info.dwMajorVersion == 6 && Info.dwMinorVersion >= 2);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int I = 1; I < argc; ++I)
        if (std::strncmp(argv[I], "--dpi=", 6) == 0)
            ExpectedDpi = static_cast<UINT>(std::atoi(argv[I] + 6));
        else if (std::strncmp(argv[I], "--os-major=", 11) == 0)
            ExpectedOsMajor = std::atoi(argv[I] + 11);
    TApplication Application;
    return RUN_ALL_TESTS();
}
