// win_probe: prints, as UTF-8 with LF line ends, the log of the program's
// window that is open on this desktop; exits 1 when there is none.

#include <windows.h>

#include <cstdio>
#include <string>

#include "uSysUtils.h"

int wmain()
{
    HWND Window = FindWindowW(L"TfrmMain", nullptr);
    HWND Log = Window ? FindWindowExW(Window, nullptr, L"Edit", nullptr) : nullptr;
    if (!Log)
        return 1;
    DWORD_PTR Length = 0;
    if (!SendMessageTimeoutW(Log, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &Length))
        return 1;
    std::wstring Text(Length + 1, L'\0');
    SendMessageTimeoutW(Log, WM_GETTEXT, Text.size(), reinterpret_cast<LPARAM>(Text.data()), SMTO_ABORTIFHUNG,
                        5000, &Length);
    Text.resize(Length);
    std::string Out = StringToUtf8(std::u16string(Text.begin(), Text.end()));
    std::string Lf;
    for (char C : Out)
        if (C != '\r')
            Lf.push_back(C);
    std::fwrite(Lf.data(), 1, Lf.size(), stdout);
    std::fputs("\n", stdout);
    return 0;
}
