// win_probe: prints, as UTF-8 with LF line ends, the log of the program's
// window that is open on this desktop; exits 1 when there is none.
// win_probe --desktop: prints the folder that holds the desktop's files,
// the root of the browse dialog.

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "uSysUtils.h"

namespace {

void PrintUtf8(const std::wstring& Text)
{
    std::string Out = StringToUtf8(std::u16string(Text.begin(), Text.end()));
    std::string Lf;
    for (char C : Out)
        if (C != '\r')
            Lf.push_back(C);
    std::fwrite(Lf.data(), 1, Lf.size(), stdout);
    std::fputs("\n", stdout);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wcscmp(argv[1], L"--desktop") == 0) {
        wchar_t Path[MAX_PATH] = {};
        if (SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, Path) != S_OK)
            return 1;
        PrintUtf8(Path);
        return 0;
    }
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
    PrintUtf8(Text);
    return 0;
}
