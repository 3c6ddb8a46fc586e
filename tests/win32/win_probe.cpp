// win_probe: prints, as UTF-8 with LF line ends, the log of the program's
// window that is open on this desktop; exits 1 when there is none.
// win_probe --desktop: prints the folder that holds the desktop's files,
// the root of the browse dialog.
// win_probe --note: prints the button's description as a screen reader
// reads it, which makes the program answer from its accessibility code.

#include <windows.h>
#include <oleacc.h>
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
    if (argc == 2 && std::wcscmp(argv[1], L"--note") == 0) {
        HWND Button = Window ? FindWindowExW(Window, nullptr, L"Button", nullptr) : nullptr;
        IAccessible* Object = nullptr;
        if (!Button || FAILED(CoInitialize(nullptr)) ||
            FAILED(AccessibleObjectFromWindow(Button, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                              reinterpret_cast<void**>(&Object))))
            return 1;
        VARIANT Self;
        Self.vt = VT_I4;
        Self.lVal = CHILDID_SELF;
        BSTR Note = nullptr;
        const bool Read = SUCCEEDED(Object->get_accDescription(Self, &Note)) && Note;
        if (Read)
            PrintUtf8(Note);
        SysFreeString(Note);
        Object->Release();
        return Read ? 0 : 1;
    }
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
