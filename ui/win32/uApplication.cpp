#include "uApplication.h"

#include <commctrl.h>
#include <ole2.h>

#include <vector>

#include "uOleError.h"
#include "uShellRules.h"
#include "uWinHandles.h"

HRESULT(STDAPICALLTYPE* TApplication::InitializeOle)(LPVOID Reserved) = OleInitialize;

TApplication::TApplication()
{
    // COM in a single-threaded apartment, which the folder dialogs need (in
    // a multithreaded one they hang), with OLE on top for drag and drop.
    FComInit = InitializeOle(nullptr);
    INITCOMMONCONTROLSEX Controls{sizeof(Controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&Controls);
}

TApplication::~TApplication()
{
    if (SUCCEEDED(FComInit))
        OleUninitialize();
}

String TApplication::StartError() const { return EOleSysError::Text(FComInit); }

int TApplication::Run(HWND MainWindow)
{
    MSG Message;
    while (GetMessageW(&Message, nullptr, 0, 0) > 0)
        ProcessMessage(MainWindow, Message);
    return static_cast<int>(Message.wParam);
}

void TApplication::ProcessMessage(HWND MainWindow, const MSG& Message)
{
    // A main window closes from its close box or with Alt+F4, never on Esc.
    // Yet under the dialog manager the multi-line log answers Esc with
    // WM_CLOSE to its parent, so the key goes to no one.
    if (Message.message == WM_KEYDOWN && Message.wParam == VK_ESCAPE && IsWindow(MainWindow) &&
        (Message.hwnd == MainWindow || IsChild(MainWindow, Message.hwnd)))
        return;
    MSG Copy = Message;
    if (IsWindow(MainWindow) && IsDialogMessageW(MainWindow, &Copy))
        return;
    TranslateMessage(&Copy);
    DispatchMessageW(&Copy);
}

String TApplication::Title()
{
    std::vector<wchar_t> Path(32768, L'\0');
    const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    return ShellRules::TitleFromExecutable(String(reinterpret_cast<const char16_t*>(Path.data()), Length));
}

void TApplication::ShowException(HWND Owner, const String& Text)
{
    MessageBoxW(Owner, W(ShellRules::ErrorBoxText(Text)), W(Title()), MB_OK | MB_ICONERROR);
}
