#include "formMain.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "res/resource.h"
#include "uAccessibleText.h"
#include "uApplication.h"
#include "uDpi.h"
#include "uOsVersion.h"
#include "uScreen.h"
#include "uShellTexts.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

const wchar_t* const WindowClass = L"TfrmMain";

// Posted by a drop, so the run starts once the drop has returned to the
// program the file came from.
constexpr UINT WM_RUNDROPPEDFILE = WM_APP + 1;

// The window at 96 DPI: client area, and where the controls sit in it.
constexpr int ClientWidth = 320;
constexpr int ClientHeight = 223;
constexpr int ButtonLeft = 8, ButtonTop = 8, ButtonHeight = 65;
constexpr int ButtonRightMargin = ClientWidth - ButtonLeft - 307; // the button keeps it as it widens
constexpr int LogHeight = 139;
constexpr int FontPoints = 8;

// System menu and minimise, no maximise; a resizable border.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME;
constexpr DWORD WindowExStyle = 0;

// The button answers to IDOK, so Enter on it clicks it as the dialog
// manager sends IDOK for Enter.
constexpr int ButtonId = IDOK;
constexpr int LogId = 100;

// ImageListLarge: 0 normal, 1 disabled (grey), 2 hot (brighter).
const int ButtonIconIds[] = {IDI_BUTTON_NORMAL, IDI_BUTTON_GREY, IDI_BUTTON_BRIGHT};
// The button's own list is indexed by state: normal, hot, pressed, disabled,
// defaulted, stylus hot.
const int ButtonStateImages[] = {0, 2, 0, 1, 0, 2};

String InitialLogText()
{
    String Text;
    for (const String& Line : ShellTexts::InitialLog) {
        if (&Line != &ShellTexts::InitialLog[0])
            Text += u"\r\n";
        Text += Line;
    }
    return Text;
}

} // namespace

TfrmMain::TfrmMain(HINSTANCE Instance) : FInstance(Instance)
{
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof(Class);
    Class.lpfnWndProc = WindowProc;
    Class.hInstance = Instance;
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    Class.lpszClassName = WindowClass;
    Class.hIcon = LoadIconW(Instance, L"MAINICON");
    Class.hIconSm = static_cast<HICON>(LoadImageW(Instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                  GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    RegisterClassExW(&Class); // fails harmlessly when a second window registers it again

    CreateWindowExW(WindowExStyle, WindowClass, W(ShellTexts::WindowCaption), WindowStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance, this);
}

TfrmMain::~TfrmMain()
{
    if (Handle)
        DestroyWindow(Handle);
}

void TfrmMain::Show(int CmdShow)
{
    ShowWindow(Handle, CmdShow);
    UpdateWindow(Handle);
    SetFocus(memoLog);
}

int TfrmMain::Scaled(int Value) const { return Dpi::Scale(Value, FDpi); }

LRESULT CALLBACK TfrmMain::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) noexcept
{
    auto* Self = reinterpret_cast<TfrmMain*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (Message == WM_NCCREATE) {
        Self = static_cast<TfrmMain*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
        Self->Handle = Window;
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
    }
    if (!Self)
        return DefWindowProcW(Window, Message, WParam, LParam);
    // Nothing may unwind into the system's frames.
    try {
        return Self->HandleMessage(Message, WParam, LParam);
    } catch (const std::exception& Error) {
        TApplication::ShowException(Window, Utf8ToString(Error.what()));
    } catch (...) {
        TApplication::ShowException(Window, u"Unknown error");
    }
    return 0;
}

LRESULT TfrmMain::HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam)
{
    switch (Message) {
    case WM_CREATE:
        CreateControls();
        *FDropTarget.Put() = new TDropTarget([this] { return !Busy(); },
                                             [this](const String& File) {
                                                 FDroppedFile = File;
                                                 PostMessageW(Handle, WM_RUNDROPPEDFILE, 0, 0);
                                             });
        RegisterDragDrop(Handle, FDropTarget.Get());
        ApplyDpi(Dpi::ForWindow(Handle));
        SizeAndCentre();
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_DPICHANGED: {
        ApplyDpi(HIWORD(WParam));
        const auto* Suggested = reinterpret_cast<const RECT*>(LParam);
        SetWindowPos(Handle, nullptr, Suggested->left, Suggested->top, Suggested->right - Suggested->left,
                     Suggested->bottom - Suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(WParam) == ButtonId && HIWORD(WParam) == BN_CLICKED)
            btnChooseSourceClick();
        return 0;
    case WM_ACTIVATE:
        // Keep the focused control across switches to other windows.
        if (LOWORD(WParam) == WA_INACTIVE) {
            if (HWND Focus = GetFocus(); Focus && IsChild(Handle, Focus))
                FFocus = Focus;
        } else {
            SetFocus(FFocus ? FFocus : memoLog);
        }
        return 0;
    case WM_NEXTDLGCTL:
        // The log asks for this on Tab, as it would of a dialog.
        if (LOWORD(LParam))
            SetFocus(reinterpret_cast<HWND>(WParam));
        else
            SetFocus(GetNextDlgTabItem(Handle, GetFocus(), WParam != 0));
        return 0;
    case WM_SETFOCUS:
        SetFocus(FFocus ? FFocus : memoLog);
        return 0;
    case WM_RUNDROPPEDFILE:
        if (!FDroppedFile.empty()) {
            String File;
            File.swap(FDroppedFile);
            RunGuarded([&] { RunFromSource(File); });
        }
        return 0;
    case WM_DESTROY:
        RevokeDragDrop(Handle);
        FAnnouncement.Detach();
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY: {
        // The last message: the window is gone once the system has it.
        HWND Window = Handle;
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        Handle = memoLog = btnChooseSource = lblLastLine = nullptr;
        return DefWindowProcW(Window, Message, WParam, LParam);
    }
    default:
        break;
    }
    return DefWindowProcW(Handle, Message, WParam, LParam);
}

void TfrmMain::CreateControls()
{
    // Created in tab order: the log first, then the button.
    memoLog = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, W(InitialLogText()),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                  ES_WANTRETURN | ES_NOHIDESEL,
                              0, 0, 0, 0, Handle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(LogId)), FInstance,
                              nullptr);
    // No length limit: zero lifts the edit control's default of 32,767.
    SendMessageW(memoLog, EM_SETLIMITTEXT, 0, 0);

    // Command links came with Vista's common controls; XP's have no such
    // type and may draw nothing for it, so there the button is a plain push
    // button with its caption and no note.
    const bool CommandLink = GetOsMajorVersion() >= 6;
    btnChooseSource = CreateWindowExW(0, WC_BUTTONW, W(ShellTexts::ButtonCaption),
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_MULTILINE |
                                          (CommandLink ? BS_COMMANDLINK : BS_PUSHBUTTON),
                                      0, 0, 0, 0, Handle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ButtonId)),
                                      FInstance, nullptr);
    if (CommandLink)
        SendMessageW(btnChooseSource, BCM_SETNOTE, 0, reinterpret_cast<LPARAM>(W(ShellTexts::ButtonNote)));

    // Screen readers read the button's caption as its name; its note and
    // the log's name are told them here.
    AccessibleText::Attach(btnChooseSource, nullptr, CommandLink ? &ShellTexts::ButtonNote : nullptr);
    AccessibleText::Attach(memoLog, &ShellTexts::LogAccessibleName, nullptr);

    // A screen reader speaks the name of what an event names, and the
    // log's name is "Log": the words a run ends with are this label's,
    // which has no size and is never laid out.
    lblLastLine = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0, Handle,
                                  nullptr, FInstance, nullptr);
    FAnnouncement.Attach(lblLastLine);

    OpenDialogFile.Filter = ShellTexts::SourceFilter;
    FileOpenDialogFolder.Title = ShellTexts::FolderPromptTitle;
    dlgBrowseForFolder.Title = ShellTexts::FolderPromptTitle;
}

void TfrmMain::ApplyDpi(UINT Dpi)
{
    FDpi = Dpi;

    LOGFONTW Face{};
    Face.lfHeight = -MulDiv(FontPoints, static_cast<int>(Dpi), 72);
    Face.lfWeight = FW_NORMAL;
    Face.lfCharSet = DEFAULT_CHARSET;
    Face.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(Face.lfFaceName, L"Tahoma", LF_FACESIZE);
    TFontHandle NewFont(CreateFontIndirectW(&Face));
    SendMessageW(memoLog, WM_SETFONT, reinterpret_cast<WPARAM>(NewFont.Get()), TRUE);
    SendMessageW(btnChooseSource, WM_SETFONT, reinterpret_cast<WPARAM>(NewFont.Get()), TRUE);
    FFont.Swap(NewFont); // the old one goes now that no control uses it

    ImageListLarge.Load(FInstance, ButtonIconIds, 3, Dpi);
    const int ImageSize = ImageListLarge.ScaledWidth();
    TImageListHandle NewImages(ImageList_Create(ImageSize, ImageSize, ILC_COLOR32, 6, 0));
    for (int Index : ButtonStateImages) {
        TIconHandle Icon(ImageList_GetIcon(ImageListLarge.Handle(), Index, ILD_NORMAL));
        ImageList_AddIcon(NewImages.Get(), Icon.Get());
    }
    BUTTON_IMAGELIST Images{NewImages.Get(), {0, 0, 0, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
    SendMessageW(btnChooseSource, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&Images));
    FButtonImages.Swap(NewImages);

    const auto LoadIconAt = [&](int Metric) {
        const int Size = Dpi::SystemMetric(Metric, Dpi);
        return static_cast<HICON>(LoadImageW(FInstance, L"MAINICON", IMAGE_ICON, Size, Size, 0));
    };
    TIconHandle Big(LoadIconAt(SM_CXICON));
    TIconHandle Small(LoadIconAt(SM_CXSMICON));
    SendMessageW(Handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Big.Get()));
    SendMessageW(Handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Small.Get()));
    FBigIcon.Swap(Big);
    FSmallIcon.Swap(Small);

    Layout();
}

void TfrmMain::Layout()
{
    if (!memoLog || !btnChooseSource)
        return;
    RECT Client{};
    GetClientRect(Handle, &Client);
    const int Width = Client.right;
    const int Height = Client.bottom;
    // The button is anchored left, top and right; the log keeps its height
    // at the bottom, full width.
    MoveWindow(btnChooseSource, Scaled(ButtonLeft), Scaled(ButtonTop),
               std::max(0, Width - Scaled(ButtonLeft) - Scaled(ButtonRightMargin)), Scaled(ButtonHeight), TRUE);
    MoveWindow(memoLog, 0, Height - Scaled(LogHeight), Width, Scaled(LogHeight), TRUE);
}

void TfrmMain::SizeAndCentre()
{
    RECT Frame{0, 0, Scaled(ClientWidth), Scaled(ClientHeight)};
    Dpi::AdjustWindowRect(Frame, WindowStyle, WindowExStyle, FDpi);
    SetWindowPos(Handle, nullptr, 0, 0, Frame.right - Frame.left, Frame.bottom - Frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CentreOnWorkArea(Handle);
}

void TfrmMain::Log(const String& Text)
{
    FLastLine = Text;
    if (FHoldLog) {
        if (FHeldCount++ > 0)
            FHeldLines += u"\r\n";
        FHeldLines += Text;
        return;
    }
    AppendToLog(Text);
}

void TfrmMain::AppendToLog(const String& Text)
{
    const int Length = GetWindowTextLengthW(memoLog);
    const String Line = Length > 0 ? u"\r\n" + Text : Text;
    SendMessageW(memoLog, EM_SETSEL, Length, Length);
    SendMessageW(memoLog, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(W(Line)));
    SendMessageW(memoLog, EM_SCROLLCARET, 0, 0);
}

void TfrmMain::FlushLog() noexcept
{
    FHoldLog = false;
    if (FHeldCount == 0)
        return;
    String Lines;
    Lines.swap(FHeldLines);
    FHeldCount = 0;
    try {
        AppendToLog(Lines);
    } catch (...) {
        // Out of memory for the text: the lines are lost, the window lives.
    }
}

void TfrmMain::RunExtraction()
{
    // The window takes no messages until the run ends, so nothing could
    // show the lines any earlier; and an edit control takes one long text
    // far quicker than thousands of single lines. The busy pointer shows
    // until the run ends, also when it ends in an error; then screen readers
    // say the log's new last line, how the run ended, once.
    struct TRunEnd {
        TfrmMain& Form;
        HCURSOR Pointer;
        ~TRunEnd()
        {
            Form.FlushLog();
            Form.FAnnouncement.Say(Form.FLastLine);
            SetCursor(Pointer);
        }
    } RunEnd{*this, SetCursor(LoadCursorW(nullptr, IDC_WAIT))};
    FHoldLog = true;
    ExtractAll();
}

void TfrmMain::ShowError(const String& Text) { TApplication::ShowException(Handle, Text); }

void TfrmMain::btnChooseSourceClick()
{
    RunGuarded([this] { RunClickFlow(); });
}

bool TfrmMain::ExecuteOpenDialogFile(String& Path)
{
    if (!OpenDialogFile.Execute(Handle))
        return false;
    Path = OpenDialogFile.FileName;
    return true;
}

bool TfrmMain::ExecuteFileOpenDialogFolder(String& Path)
{
    if (!FileOpenDialogFolder.Execute(Handle))
        return false;
    Path = FileOpenDialogFolder.FileName;
    return true;
}

bool TfrmMain::ExecuteBrowseForFolder(String& Path)
{
    if (!dlgBrowseForFolder.Execute(Handle))
        return false;
    Path = dlgBrowseForFolder.Directory;
    return true;
}
