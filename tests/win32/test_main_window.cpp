// The Win32 window under test, with the system's own dialogs: its set-up,
// the click flow through the real dialogs, the error box, the keyboard,
// the layout and its DPI scaling.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
#include <shlobj.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TDialogDriver.h"
#include "TFileDataObject.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "formMain.h"
#include "uApplication.h"
#include "uBrowseForFolderDialog.h"
#include "uFileOpenDialog.h"
#include "uOleError.h"
#include "uOsVersion.h"
#include "uShellRules.h"
#include "uSystemLibrary.h"

#ifndef WM_DPICHANGED
// For SDK headers that don't define the message; the value is the one Windows sends.
#define WM_DPICHANGED 0x02E0
#endif

namespace fs = std::filesystem;

// The DPI the screen is expected to have, 96 unless the command line says
// --dpi=N (a prefix set to another DPI).
extern UINT ExpectedDpi;
// The system's major version as the prefix is set, or 0 when not told
// (--os-major=N).
extern int ExpectedOsMajor;
// Windows 8 or later: the row's system where it is named, the kernel's
// word otherwise.
bool SystemIsWindows8OrLater();
bool SystemTakesUiaNotifications();

namespace {

using TStep = TDialogDriver::TStep;

// The log as a new window shows it. NewLines() skips this many lines, and the tests compare them
// exactly, down to the blank at the end of the sixth.
const std::vector<std::wstring> InitialLines = {
    L"Brinmoor Vadaze Speech Extractor",
    L"Version 0.1",
    L"By the Speech Extractor contributors",
    L"https://speech-extractor.example.org/",
    L"",
    L"Extracts the speech samples from the monster.sou file in the ",
    L"Brinmoor talkie prototype.",
};
// The line that opens each run in the log.
const std::wstring Stars(48, L'*');
// Serves twice: as the caption by which the driver finds the item dialog, and as the text above
// the tree in the browse dialog.
const std::wstring FolderTitle = L"Choose a folder to save the speech files into";

std::wstring Wide(const fs::path& Path) { return Path.wstring(); }

// Splits at CR LF, the line break in an edit control's text; rows made by wrapping don't count.
// Empty text gives one empty line, and a break at the end gives an empty last line.
std::vector<std::wstring> SplitLines(const std::wstring& Text)
{
    std::vector<std::wstring> Lines;
    size_t Start = 0;
    for (;;) {
        const size_t End = Text.find(L"\r\n", Start);
        // On the last line End is npos, and npos - Start is still at least what is left, so
        // substr() takes the rest.
        Lines.push_back(Text.substr(Start, End - Start));
        if (End == std::wstring::npos)
            return Lines;
        Start = End + 2;
    }
}

// Searches at any depth and passes over hidden controls, which a user couldn't type into. Returns
// null when nothing matches.
HWND FirstVisible(HWND Dialog, const wchar_t* Class)
{
    for (HWND Child : TDialogDriver::Children(Dialog, Class))
        if (IsWindowVisible(Child))
            return Child;
    return nullptr;
}

// Steps for the driver.
TStep Cancel(const std::wstring& Caption)
{
    // Press() only posts the command, so the action is over before the dialog has closed; the
    // driver then waits for it to go.
    return {Caption, [](HWND Dialog) { TDialogDriver::Press(Dialog, IDCANCEL); }};
}

// The system's open-file dialog keeps its default title.
TStep ChooseFile(const std::wstring& Path)
{
    // The caption and the file type's text are compared exactly, so this step needs the system's
    // dialogs in English. Path is captured by value because the action runs later, on the driver's
    // thread.
    return {L"Open", [Path](HWND Dialog) {
                HWND Types = GetDlgItem(Dialog, 0x470); // cmb1, the file types
                EXPECT_EQ(TDialogDriver::Text(Types), L"monster.sou files");
                HWND ReadOnly = GetDlgItem(Dialog, 0x410); // chx1, the read-only check box
                EXPECT_TRUE(!ReadOnly || !IsWindowVisible(ReadOnly));
                HWND Name = FirstVisible(Dialog, L"Edit");
                // A failed ASSERT leaves only this action. Nothing is pressed then, so the driver
                // waits out its time, reports the dialog as still open and closes it.
                ASSERT_NE(Name, nullptr);
                TDialogDriver::Type(Name, Path);
                TDialogDriver::Press(Dialog, IDOK);
            }};
}

// The item dialog in pick-folders mode, a folder typed into its name box.
TStep ChooseFolder(const std::wstring& Path)
{
    // Found by its title, which the program sets, and not by a caption of the system's.
    return {FolderTitle, [Path](HWND Dialog) {
                HWND Name = FirstVisible(Dialog, L"Edit");
                ASSERT_NE(Name, nullptr);
                TDialogDriver::Type(Name, Path);
                TDialogDriver::Press(Dialog, IDOK);
            }};
}

TStep ExpectErrorBox(HWND Owner, const std::wstring& Text)
{
    // The name of the test program itself, which the error box takes as its caption. If the
    // executable is renamed, this text and the one in the last test have to follow.
    const std::wstring Caption = L"win_ui_tests";
    return {Caption, [Owner, Text](HWND Box) {
                // Owned by the main window, the box stays above it.
                EXPECT_EQ(GetWindow(Box, GW_OWNER), Owner);
                std::wstring Shown;
                bool Icon = false;
                for (HWND Child : TDialogDriver::Children(Box, L"Static")) {
                    // A message box shows its icon and its text in static controls. The mask cuts
                    // the control's type out of the other style bits; a static that is no icon and
                    // has text is taken as the message.
                    if ((GetWindowLongW(Child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                        Icon = true;
                    else if (!TDialogDriver::Text(Child).empty())
                        Shown = TDialogDriver::Text(Child);
                }
                EXPECT_TRUE(Icon);
                EXPECT_EQ(Shown, Text);
                const auto Buttons = TDialogDriver::Children(Box, L"Button");
                // One button only, so the box tells and doesn't ask.
                ASSERT_EQ(Buttons.size(), 1u);
                EXPECT_EQ(GetDlgCtrlID(Buttons[0]), IDOK);
                TDialogDriver::Press(Box, IDOK);
            }};
}

// The shell's browse dialog: its title above the tree, its new-folder
// button, one root (the desktop's own folder); Folder, just below the root,
// picked as a click on it would.
TStep PickInBrowseDialog(const std::wstring& Folder)
{
    // The empty caption matches any dialog, because this one's caption is left to the system. The
    // checks that follow make sure that the browse dialog was the one found.
    return {L"", [Folder](HWND Browse) {
               bool Titled = false;
               for (HWND Child : TDialogDriver::Children(Browse, L"Static"))
                   Titled = Titled || TDialogDriver::Text(Child) == FolderTitle;
               EXPECT_TRUE(Titled) << "the title stands above the tree";
               EXPECT_NE(TDialogDriver::Text(Browse), FolderTitle) << "the caption stays the system's";
               bool NewFolder = false;
               for (HWND Child : TDialogDriver::Children(Browse, L"Button"))
                   NewFolder = NewFolder || (IsWindowVisible(Child) && TDialogDriver::Text(Child) == L"&Make New Folder");
               EXPECT_TRUE(NewFolder);
               EXPECT_TRUE(GetWindowLongW(Browse, GWL_STYLE) & WS_THICKFRAME) << "resizable";
               // The tree holds one root: the desktop's own folder.
               HWND Tree = FirstVisible(Browse, WC_TREEVIEWW);
               // Without the tree nothing more can be checked or picked, so the action ends here.
               ASSERT_NE(Tree, nullptr);
               const auto Root = reinterpret_cast<HTREEITEM>(SendMessageW(Tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
               ASSERT_NE(Root, nullptr);
               // A root with no next sibling is the only one.
               EXPECT_EQ(SendMessageW(Tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(Root)), 0);
               // Open the root and pick the folder, as a click on it would.
               SendMessageW(Tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(Root));
               // Asked for after the expansion, since a tree may get its children only when it is
               // opened.
               auto Item = reinterpret_cast<HTREEITEM>(
                   SendMessageW(Tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(Root)));
               // Walks the siblings below the root until the text matches; Item is null when none
               // does.
               for (; Item; Item = reinterpret_cast<HTREEITEM>(
                                SendMessageW(Tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(Item)))) {
                   wchar_t Name[MAX_PATH] = {};
                   TVITEMW Info{};
                   Info.mask = TVIF_TEXT;
                   Info.hItem = Item;
                   Info.pszText = Name;
                   Info.cchTextMax = MAX_PATH;
                   // The tree belongs to the test's thread, yet it can fill Name through this
                   // pointer because both threads share one process.
                   SendMessageW(Tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&Info));
                   if (std::wstring(Name) == Folder)
                       break;
               }
               ASSERT_NE(Item, nullptr) << "the desktop's folders are below the root";
               // Moving the caret is what selects the item and tells the dialog about it; OK then
               // takes the selection.
               SendMessageW(Tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Item));
               TDialogDriver::Press(Browse, IDOK);
           }};
}

fs::path DesktopDirectory()
{
    wchar_t Path[MAX_PATH] = {};
    // An empty path stands for failure, and S_FALSE counts as one too.
    return SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, Path) == S_OK ? fs::path(Path) : fs::path();
}

// The window, noting for each log line whether the pointer showed the
// program busy when it was written.
class TProbedForm : public TfrmMain {
public:
    using TfrmMain::TfrmMain;
    // Grows with each Log() call and isn't reset between runs, so a test that looks at a second
    // run alone must clear it first.
    std::vector<bool> BusyAtLine;

protected:
    void Log(const String& Text) override
    {
        // Without a module, LoadCursorW gives the system's shared cursor, the same handle each
        // time, so comparing handles is enough. The pointer is read before the line is written,
        // while it still is as the run left it.
        BusyAtLine.push_back(GetCursor() == LoadCursorW(nullptr, IDC_WAIT));
        TfrmMain::Log(Text);
    }
};

// Gives each test a new window, a folder of its own and a source file with two entries. Hooks and
// queued messages outlive a test, so TearDown() puts them back in order for the next one.
class Win32Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whatever this system is, take the item dialog unless a test says
        // otherwise.
        GetOsMajorVersion = [] { return 10; };
        // A failure here skips the test's body, but TearDown() still runs.
        ASSERT_NE(Form.Handle, nullptr);
        Form.Show(SW_SHOWNORMAL);
        fs::create_directory(Out);
        TSouBuilder Sou;
        // The entry that turns into 1.wav: 100 samples.
        Sou.Add({.Samples = Ramp(100)});
        // The file ends right after this entry's codec byte.
        const auto Unmanaged = Sou.Add({.Codec = 2, .BlockLength = 52});
        // A run on this file reports "2 files dumped" but writes only 1.wav: the second entry is
        // counted and gets the codec line in place of a file.
        WriteBytes(Source, Sou.Bytes());
        // Add() returns where the entry's parts lie in the file; the log names the position of the
        // codec byte.
        CodecLine = L"Unmanaged codec 2 at offset " + std::to_wstring(Unmanaged.Codec);
    }
    void TearDown() override
    {
        // The hook is a global variable, so a version set by one test would reach all the later
        // ones.
        GetOsMajorVersion = RealOsMajorVersion;
        DestroyWindow(Form.Handle);
        // The window's WM_QUIT must not end the next test's dialogs.
        MSG Message;
        // Emptied after DestroyWindow(), since it is the destruction that posts WM_QUIT.
        while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // A click on the button, as the mouse gives it, with the dialogs it
    // opens answered in turn.
    void Click(std::vector<TStep> Steps, const std::function<void()>& Press = {})
    {
        // Has to be running before the click: BM_CLICK is sent, not posted, and returns only when
        // the dialogs it opened have closed, so nothing after it could answer them.
        TDialogDriver Driver(std::move(Steps));
        if (Press)
            Press();
        else
            SendMessageW(Form.btnChooseSource, BM_CLICK, 0, 0);
        // The driver stops at its first failed step, so a count that is too low also covers the
        // steps after it.
        EXPECT_EQ(Driver.Wait(), Driver.Count()) << "a dialog expected did not appear";
    }

    std::vector<std::wstring> Lines() const { return SplitLines(TDialogDriver::Text(Form.memoLog)); }
    std::vector<std::wstring> NewLines() const
    {
        const auto All = Lines();
        // A log no longer than the initial seven lines gives an empty list, where the iterators
        // would otherwise run past the end. With nine lines the last two are returned.
        return All.size() > InitialLines.size() ? std::vector<std::wstring>(All.begin() + InitialLines.size(), All.end())
                                                : std::vector<std::wstring>{};
    }
    RECT ChildRect(HWND Child) const
    {
        RECT Rect{};
        GetWindowRect(Child, &Rect);
        // Maps the rectangle's two corners, as two points, from the screen to the window's client
        // area.
        MapWindowPoints(nullptr, Form.Handle, reinterpret_cast<POINT*>(&Rect), 2);
        return Rect;
    }
    // Scales a size given for 96 DPI to the window's own, rounding to the nearest pixel: S(65) is
    // 65 at 96 DPI, and 98 at 144, from 97.5.
    int S(int Value) const { return MulDiv(Value, static_cast<int>(Form.CurrentDpi()), 96); }

    // Declared before Source and Out, whose initial values are built from it.
    TTempDir Dir;
    fs::path Source = Dir / "monster.sou";
    fs::path Out = Dir / "out";
    std::wstring CodecLine;
    // Made together with the fixture, so before SetUp() sets the version hook. What the window
    // chooses when it is made follows the real system; what it asks for later follows the hook.
    TProbedForm Form{GetModuleHandleW(nullptr)};
};

// A command link with its note from major version 6 on; below, a plain push
// button with its caption and no note.
void ExpectButtonOfVersion(HWND Button, int Major)
{
    // A default button's type is the plain type plus 1, so a command link may read 0xE or 0xF
    // depending on where the focus is. Clearing that bit gives 0xE in both cases.
    const LONG Style = GetWindowLongW(Button, GWL_STYLE);
    // The type without the bit that makes it the default button.
    EXPECT_EQ(Style & BS_TYPEMASK & ~BS_DEFPUSHBUTTON, Major >= 6 ? BS_COMMANDLINK : BS_PUSHBUTTON);
    EXPECT_TRUE(Style & BS_MULTILINE) << "the caption wraps";
    EXPECT_EQ(TDialogDriver::Text(Button), L"Select the monster.sou file");
    wchar_t Note[256] = {};
    // Tells the button how many characters Note can hold. Note starts as zeros, so a button that
    // doesn't know the message leaves it empty and the comparison with "" holds.
    DWORD NoteLength = 256;
    SendMessageW(Button, BCM_GETNOTE, reinterpret_cast<WPARAM>(&NoteLength), reinterpret_cast<LPARAM>(Note));
    EXPECT_STREQ(Note, Major >= 6 ? L"Then choose where to save the files" : L"");
}

// Checks position and size, not the right and bottom edges, so that a failure names the measure
// that is off.
void ExpectRect(const RECT& Rect, int Left, int Top, int Width, int Height)
{
    EXPECT_EQ(Rect.left, Left);
    EXPECT_EQ(Rect.top, Top);
    EXPECT_EQ(Rect.right - Rect.left, Width);
    EXPECT_EQ(Rect.bottom - Rect.top, Height);
}

TEST_F(Win32Window, OpensWithItsSetUp)
{
    // The DPI comes from the command line, so one test program can check differently set systems;
    // the sizes below are scaled by the DPI just confirmed.
    EXPECT_EQ(Form.CurrentDpi(), ExpectedDpi);
    EXPECT_EQ(TDialogDriver::Text(Form.Handle), L"Brinmoor Vadaze Speech Extractor");
    EXPECT_EQ(Lines(), InitialLines);

    RECT Client{};
    GetClientRect(Form.Handle, &Client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    EXPECT_EQ(Client.right, S(320));
    EXPECT_EQ(Client.bottom, S(223));
    // Margins of 8 on the left and 5 on the right leave 307 at 96 DPI. Each term is scaled by
    // itself, because the rounding differs: at 144 DPI this gives 480 - 12 - 8 = 460, while S(307)
    // would be 461.
    ExpectRect(ChildRect(Form.btnChooseSource), S(8), S(8), S(320) - S(8) - S(5), S(65));
    // The log fills the width and stands on the bottom edge: its top is at 84 at 96 DPI, below the
    // button's end at 73.
    ExpectRect(ChildRect(Form.memoLog), 0, S(223) - S(139), S(320), S(139));

    // Centred on the work area.
    RECT Frame{}, Area{};
    GetWindowRect(Form.Handle, &Frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Area, 0);
    // One pixel of leeway, because halving an odd sum drops the half.
    EXPECT_NEAR((Frame.left + Frame.right) / 2, (Area.left + Area.right) / 2, 1);
    EXPECT_NEAR((Frame.top + Frame.bottom) / 2, (Area.top + Area.bottom) / 2, 1);

    const LONG Style = GetWindowLongW(Form.Handle, GWL_STYLE);
    EXPECT_TRUE(Style & WS_SYSMENU);
    EXPECT_TRUE(Style & WS_MINIMIZEBOX);
    EXPECT_FALSE(Style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(Style & WS_THICKFRAME);
    // A window class names a system colour as its index plus one.
    EXPECT_EQ(GetClassLongPtrW(Form.Handle, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
    EXPECT_NE(SendMessageW(Form.Handle, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(Form.Handle, WM_GETICON, ICON_SMALL, 0), 0);

    const LONG Memo = GetWindowLongW(Form.memoLog, GWL_STYLE);
    EXPECT_TRUE(Memo & ES_MULTILINE);
    EXPECT_TRUE(Memo & WS_VSCROLL);
    EXPECT_FALSE(Memo & WS_HSCROLL);
    EXPECT_FALSE(Memo & ES_AUTOHSCROLL) << "lines wrap";
    // The user may type into the log, and a later test does.
    EXPECT_FALSE(Memo & ES_READONLY);
    // An edit control otherwise stops taking typed text at about 32K characters, which a long
    // run's log exceeds.
    EXPECT_GE(static_cast<unsigned long>(SendMessageW(Form.memoLog, EM_GETLIMITTEXT, 0, 0)), 0x7FFFFFFEul);

    // The window is made before the test's hook is set: the system's own
    // version chose the button.
    ExpectButtonOfVersion(Form.btnChooseSource, RealOsMajorVersion());
    BUTTON_IMAGELIST Images{};
    SendMessageW(Form.btnChooseSource, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&Images));
    ASSERT_NE(Images.himl, nullptr);
    // The button has an image list of its own, apart from the form's list of three checked next.
    EXPECT_EQ(ImageList_GetImageCount(Images.himl), 6) << "one image for each state";
    EXPECT_EQ(Form.ImageListLarge.Count(), 3);
    int Width = 0, Height = 0;
    ImageList_GetIconSize(Form.ImageListLarge.Handle(), &Width, &Height);
    EXPECT_EQ(Width, S(32));
    EXPECT_EQ(Height, S(32));

    // Tahoma, 8 points.
    for (HWND Control : {Form.memoLog, Form.btnChooseSource}) {
        LOGFONTW Font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Control, WM_GETFONT, 0, 0)), sizeof(Font), &Font);
        EXPECT_STREQ(Font.lfFaceName, L"Tahoma");
        // A negative height asks for the height of the characters without the leading. 8 points at
        // 96 DPI are 10.67 pixels, so -11, the number checked below.
        EXPECT_EQ(Font.lfHeight, -MulDiv(8, static_cast<int>(Form.CurrentDpi()), 72));
    }
    if (Form.CurrentDpi() == 96) {
        LOGFONTW Font{};
        GetObjectW(Form.Font(), sizeof(Font), &Font);
        EXPECT_EQ(Font.lfHeight, -11);
    }
}

TEST_F(Win32Window, TheLogHasTheFocusAndTabMovesBetweenTheControls)
{
    EXPECT_EQ(GetFocus(), Form.memoLog);
    // Hands one key to the dialog manager, as a message loop would. The manager reads Shift from
    // the thread's keyboard state and not from the message, so the state is set first (0x80 means
    // down) and cleared afterwards, or the next key would count as shifted too.
    const auto Key = [&](UINT VirtualKey, bool Shift) {
        BYTE State[256] = {};
        GetKeyboardState(State);
        State[VK_SHIFT] = Shift ? 0x80 : 0;
        SetKeyboardState(State);
        MSG Message{GetFocus(), WM_KEYDOWN, VirtualKey, 1, 0, {}};
        IsDialogMessageW(Form.Handle, &Message);
        State[VK_SHIFT] = 0;
        SetKeyboardState(State);
    };
    Key(VK_TAB, false);
    EXPECT_EQ(GetFocus(), Form.btnChooseSource);
    // Windows hides focus marks until the keyboard is used; the Tab above must have turned them
    // on.
    EXPECT_FALSE(SendMessageW(Form.btnChooseSource, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)
        << "the focused button shows its focus mark";
    Key(VK_TAB, true);
    EXPECT_EQ(GetFocus(), Form.memoLog);
    Key(VK_TAB, true);
    EXPECT_EQ(GetFocus(), Form.btnChooseSource) << "Shift+Tab wraps round";

    // Enter and Space on the focused button click it.
    Click({Cancel(L"Open")}, [&] { Key(VK_RETURN, false); });
    // Space is sent to the button itself, which clicks on the release, so both halves are needed.
    // The last argument holds the repeat count 1 and the scan code 0x39; the release also sets the
    // top two bits, for a key that was down and is now let go.
    Click({Cancel(L"Open")}, [&] {
        SendMessageW(Form.btnChooseSource, WM_KEYDOWN, VK_SPACE, 0x00390001);
        SendMessageW(Form.btnChooseSource, WM_KEYUP, VK_SPACE, 0xC0390001);
    });
    EXPECT_EQ(Lines(), InitialLines);
}

// Esc in the log (which the dialog manager puts in dialog mode, where it
// answers Esc with WM_CLOSE) or on the button, through the program's own
// message loop: the window stays, with its log.
TEST_F(Win32Window, EscClosesNothingWhereverTheFocusIs)
{
    // Goes through ProcessMessage(), because handing the key straight to the control would bypass
    // the loop's own treatment of Esc.
    const auto Key = [&](HWND Control, UINT Message, DWORD Flags) {
        MSG Key{};
        Key.hwnd = Control;
        Key.message = Message;
        Key.wParam = VK_ESCAPE;
        Key.lParam = static_cast<LPARAM>(Flags);
        TApplication::ProcessMessage(Form.Handle, Key);
    };
    for (HWND Control : {Form.memoLog, Form.btnChooseSource}) {
        SetFocus(Control);
        Key(Control, WM_KEYDOWN, 0x00010001);
        Key(Control, WM_KEYUP, 0xC0010001);
        MSG Message;
        // A WM_CLOSE brought about by Esc may still be in the queue, so the queue is worked off
        // before the window is checked. The limit of 100 keeps a steady flow of messages from
        // holding the test up.
        for (int I = 0; I < 100 && PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE) && Message.message != WM_QUIT;
             ++I)
            TApplication::ProcessMessage(Form.Handle, Message);
        ASSERT_TRUE(IsWindow(Form.Handle)) << "Esc closed the window";
    }
    EXPECT_EQ(Lines(), InitialLines);
}

TEST_F(Win32Window, ScreenReadersGetNamesAndTheNote)
{
    // Looked up as a screen reader does, from the accessibility library.
    using TFromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
    // The detour through void* converts one function pointer type into another without a compiler
    // warning.
    const auto FromWindow = reinterpret_cast<TFromWindow>(
        reinterpret_cast<void*>(GetProcAddress(SystemLibrary::Load(L"oleacc.dll"), "AccessibleObjectFromWindow")));
    ASSERT_NE(FromWindow, nullptr);
    // Returns a readable text when there is no object, so that the comparison fails with the
    // reason in its output.
    const auto Read = [&](HWND Control, HRESULT (STDMETHODCALLTYPE IAccessible::*Get)(VARIANT, BSTR*)) {
        IAccessible* Object = nullptr;
        if (FAILED(FromWindow(Control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                              reinterpret_cast<void**>(&Object))))
            return std::wstring(L"(no accessible object)");
        VARIANT Self;
        Self.vt = VT_I4;
        Self.lVal = CHILDID_SELF;
        BSTR Text = nullptr;
        // A getter can succeed and still leave Text null, as it does with S_FALSE, so both are
        // checked. SysFreeString() takes null.
        std::wstring Result = SUCCEEDED((Object->*Get)(Self, &Text)) && Text ? Text : L"";
        SysFreeString(Text);
        Object->Release();
        return Result;
    };
    EXPECT_EQ(Read(Form.btnChooseSource, &IAccessible::get_accName), L"Select the monster.sou file");
    // The note, where the button has one: the window was made before the
    // test's hook, with the system's own version.
    EXPECT_EQ(Read(Form.btnChooseSource, &IAccessible::get_accDescription),
              RealOsMajorVersion() >= 6 ? L"Then choose where to save the files" : L"");
    EXPECT_EQ(Read(Form.memoLog, &IAccessible::get_accName), L"Log");

    // The top level is the system's own window object, named with the
    // caption.
    EXPECT_EQ(Read(Form.Handle, &IAccessible::get_accName), L"Brinmoor Vadaze Speech Extractor");
    IAccessible* Window = nullptr;
    // The role needs the object itself, which Read() has released by now, so it is fetched again
    // and released at the end.
    ASSERT_TRUE(SUCCEEDED(FromWindow(Form.Handle, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                     reinterpret_cast<void**>(&Window))));
    VARIANT Self, Role;
    Self.vt = VT_I4;
    Self.lVal = CHILDID_SELF;
    VariantInit(&Role);
    ASSERT_TRUE(SUCCEEDED(Window->get_accRole(Self, &Role)));
    EXPECT_EQ(Role.vt, VT_I4);
    // Either role is accepted for the window's client object; the number is printed when it is
    // another.
    EXPECT_TRUE(Role.lVal == ROLE_SYSTEM_WINDOW || Role.lVal == ROLE_SYSTEM_CLIENT) << Role.lVal;
    Window->Release();
}

// What screen readers hear when a run ends, heard by their rules: another
// process (hear_live_region, beside this program) hooks the live-region
// event out of context, gets the object the event names and reads its
// name, which is what NVDA and Narrator speak. Each look ends with an
// event this test raises itself on a window of its own, named "mark N":
// the events come in the order raised, so what came before the mark is
// all there was, and the mark shows the hook hears where nothing else is.
class THearing {
public:
    explicit THearing(const std::wstring& Last)
    {
        SECURITY_ATTRIBUTES Inherit{sizeof(Inherit), nullptr, TRUE};
        HANDLE Write = nullptr;
        if (!CreatePipe(&FRead, &Write, &Inherit, 0))
            return;
        SetHandleInformation(FRead, HANDLE_FLAG_INHERIT, 0);
        wchar_t Self[MAX_PATH];
        GetModuleFileNameW(nullptr, Self, MAX_PATH);
        const fs::path Listener = fs::path(Self).parent_path() / "hear_live_region.exe";
        std::wstring Command = L"\"" + Listener.wstring() + L"\" " + std::to_wstring(GetCurrentProcessId()) + L" \"" +
                               Last + L"\"";
        STARTUPINFOW Startup{};
        Startup.cb = sizeof(Startup);
        Startup.dwFlags = STARTF_USESTDHANDLES;
        Startup.hStdOutput = Write;
        Startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION Started{};
        if (CreateProcessW(nullptr, Command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup, &Started)) {
            FProcess = Started.hProcess;
            CloseHandle(Started.hThread);
        }
        CloseHandle(Write);
        FMark = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    ~THearing()
    {
        if (FProcess) {
            // It ends on its last word; one that doesn't is ended here.
            if (WaitForSingleObject(FProcess, 10000) != WAIT_OBJECT_0)
                TerminateProcess(FProcess, 1);
            CloseHandle(FProcess);
        }
        if (FRead)
            CloseHandle(FRead);
        if (FMark)
            DestroyWindow(FMark);
    }
    THearing(const THearing&) = delete;
    THearing& operator=(const THearing&) = delete;

    // The hook is set; false if it never was.
    bool Ready() { return FProcess && NextLine() == L"ready"; }

    // Raises the mark named Name and gives what was heard before it, each
    // as "WINDOW OBJECT CHILD NAME".
    std::vector<std::wstring> HeardUntil(const std::wstring& Name)
    {
        SetWindowTextW(FMark, Name.c_str());
        NotifyWinEvent(0x8019, FMark, OBJID_CLIENT, CHILDID_SELF);
        const std::wstring Mark = Event(FMark, Name);
        std::vector<std::wstring> Heard;
        for (std::wstring Line = NextLine(); Line != Mark; Line = NextLine()) {
            if (Line.empty()) {
                ADD_FAILURE() << "the hook never heard the mark " << fs::path(Name).string();
                break;
            }
            Heard.push_back(Line);
        }
        return Heard;
    }

    static std::wstring Event(HWND Window, const std::wstring& Name)
    {
        return std::to_wstring(reinterpret_cast<UINT_PTR>(Window)) + L" " + std::to_wstring(OBJID_CLIENT) + L" " +
               std::to_wstring(CHILDID_SELF) + L" " + Name;
    }

private:
    // The next line the hook printed, taking this thread's messages
    // meanwhile: the hook asks the window for its object. Empty once the
    // hook has ended, or after a minute of silence.
    std::wstring NextLine()
    {
        const ULONGLONG GiveUp = GetTickCount64() + 60000;
        for (;;) {
            if (const size_t End = FBytes.find('\n'); End != std::string::npos) {
                const std::string Line = FBytes.substr(0, End);
                FBytes.erase(0, End + 1);
                std::wstring Text(Line.size(), L'\0');
                Text.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, Line.data(),
                                                                    static_cast<int>(Line.size()), Text.data(),
                                                                    static_cast<int>(Text.size()))));
                return Text;
            }
            DWORD Waiting = 0;
            if (!FRead || !PeekNamedPipe(FRead, nullptr, 0, nullptr, &Waiting, nullptr) || GetTickCount64() > GiveUp)
                return {};
            if (Waiting > 0) {
                std::string Chunk(Waiting, '\0');
                DWORD Got = 0;
                if (!ReadFile(FRead, Chunk.data(), Waiting, &Got, nullptr))
                    return {};
                FBytes.append(Chunk.data(), Got);
                continue;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            MSG Message;
            while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&Message);
                DispatchMessageW(&Message);
            }
        }
    }

    HANDLE FRead = nullptr;
    HANDLE FProcess = nullptr;
    HWND FMark = nullptr;
    std::string FBytes;
};

TEST_F(Win32Window, ScreenReadersSayOnceHowEachRunEndedFromWindows8On)
{
    THearing Hearing(L"mark end");
    ASSERT_TRUE(Hearing.Ready()) << "the hook was not set";
    // From Windows 8 on, the live region; where UI Automation's
    // notification goes out in its place, never both, and that is not
    // heard here.
    const bool Live = SystemIsWindows8OrLater() && !SystemTakesUiaNotifications();
    if (SystemIsWindows8OrLater() && !Live)
        std::cout << "UI Automation's notification says it here; the live region must say nothing\n";
    // What a screen reader speaks: the label's name, the line itself.
    const auto Said = [&](const std::wstring& Line) {
        return Live ? std::vector<std::wstring>{THearing::Event(Form.lblLastLine, Line)} : std::vector<std::wstring>{};
    };

    // A run that reaches the end of the file.
    Click({ChooseFile(Wide(Source)), ChooseFolder(Wide(Out))});
    ASSERT_EQ(NewLines().back(), L"All done! 2 files dumped");
    EXPECT_EQ(Hearing.HeardUntil(L"mark 1"), Said(L"All done! 2 files dumped")) << "after a run";

    // The user types into the log, and a click ends at the file dialog:
    // no run, nothing heard.
    SetFocus(Form.memoLog);
    for (wchar_t Key : std::wstring(L"typed"))
        SendMessageW(Form.memoLog, WM_CHAR, Key, 0);
    ASSERT_EQ(Lines().back(), L"All done! 2 files dumpedtyped");
    Click({Cancel(L"Open")});
    EXPECT_EQ(Hearing.HeardUntil(L"mark 2"), std::vector<std::wstring>{}) << "after typing and a cancelled click";

    // A file that is no speech file: the walk's stopping line.
    const fs::path NoSpeech = Dir / "text.sou";
    WriteBytes(NoSpeech, {'n', 'o', ' ', 's', 'p', 'e', 'e', 'c', 'h'});
    Click({ChooseFile(Wide(NoSpeech)), ChooseFolder(Wide(Out))});
    ASSERT_EQ(Lines().back(), L"SOU block missing!");
    EXPECT_EQ(Hearing.HeardUntil(L"mark 3"), Said(L"SOU block missing!")) << "after a file that is no speech file";

    // A run that ends in the error box: the log's last line is heard too.
    const fs::path Missing = Dir / "typed.sou";
    Click({ChooseFile(Wide(Missing)), ChooseFolder(Wide(Out)),
           ExpectErrorBox(Form.Handle, L"Cannot open file \"" + Wide(Missing) + L"\". " +
                                           Wide(fs::path(MissingFileReason())))});
    EXPECT_EQ(Hearing.HeardUntil(L"mark end"), Said(L"Opened " + Wide(Missing))) << "after a run that ends in an error";
}

TEST_F(Win32Window, CancellingTheFileDialogLogsNothing)
{
    Click({Cancel(L"Open")});
    // The header lines belong to a chosen file, so a run given up before that leaves no trace.
    EXPECT_EQ(Lines(), InitialLines);
}

TEST_F(Win32Window, CancellingTheFolderDialogLeavesTheTwoHeaderLines)
{
    Click({ChooseFile(Wide(Source)), Cancel(FolderTitle)});
    // Both lines are written before the folder is asked for, so cancelling there doesn't take them
    // back.
    EXPECT_EQ(NewLines(), (std::vector<std::wstring>{Stars, L"Opened " + Wide(Source)}));
    EXPECT_TRUE(fs::is_empty(Out));
}

TEST_F(Win32Window, ARunWritesTheFilesAndTwoRunsKeepBothRunsLines)
{
    const std::vector<std::wstring> Run = {Stars, L"Opened " + Wide(Source), CodecLine, L"All done! 2 files dumped"};
    Click({ChooseFile(Wide(Source)), ChooseFolder(Wide(Out))});
    EXPECT_EQ(NewLines(), Run);
    EXPECT_TRUE(fs::exists(Out / "1.wav"));
    EXPECT_FALSE(fs::exists(Out / "2.wav"));

    // Typed by the user, at the end of the log.
    const int Length = GetWindowTextLengthW(Form.memoLog);
    // With start and end both at the text's length nothing is selected, so the replacement that
    // follows is an insertion at the end.
    SendMessageW(Form.memoLog, EM_SETSEL, Length, Length);
    SendMessageW(Form.memoLog, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\r\ntyped by the user"));
    // Each dialog offers its last choice again: confirming takes it.
    Click({{L"Open", [&](HWND Dialog) { TDialogDriver::Press(Dialog, IDOK); }},
           {FolderTitle, [&](HWND Dialog) {
                // The folder dialog shows the last choice in its name box, which is why OK alone
                // is enough.
                EXPECT_EQ(TDialogDriver::Text(FirstVisible(Dialog, L"Edit")), Wide(Out));
                TDialogDriver::Press(Dialog, IDOK);
            }}});
    auto Expected = Run;
    // The user's line stays between the two runs: the second run adds to the log and doesn't
    // rebuild it.
    Expected.push_back(L"typed by the user");
    Expected.insert(Expected.end(), Run.begin(), Run.end());
    EXPECT_EQ(NewLines(), Expected);
}

TEST_F(Win32Window, ThePointerShowsTheProgramBusyDuringTheRunOnly)
{
    // Only named, not created. The file dialog takes the name all the same, and the failure comes
    // after the folder has been chosen.
    const fs::path Missing = Dir / "typed.sou";
    const std::wstring Reason = Wide(fs::path(MissingFileReason()));
    Click({ChooseFile(Wide(Missing)), ChooseFolder(Wide(Out)),
           ExpectErrorBox(Form.Handle, L"Cannot open file \"" + Wide(Missing) + L"\". " + Reason)});
    // The two header lines; the run fails before it has anything more to log.
    EXPECT_EQ(Form.BusyAtLine, (std::vector<bool>{false, false}));
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT)) << "not busy after an error";

    Form.BusyAtLine.clear();
    Click({ChooseFile(Wide(Source)), ChooseFolder(Wide(Out))});
    // The header lines come while dialogs are still to be opened, so the pointer is normal; the
    // codec line and the closing line are written by the run itself.
    EXPECT_EQ(Form.BusyAtLine, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(NewLines().back(), L"All done! 2 files dumped");
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
}

TEST_F(Win32Window, OneDroppedFileStartsAtTheHeaderLinesAndNothingElseIsTaken)
{
    fs::create_directory(Dir / "a folder");
    IDropTarget* Target = Form.DropTarget();
    ASSERT_NE(Target, nullptr);
    // Plays a drag that enters the window, moves and leaves again, and returns the effect shown.
    // The effect goes in as what the source offers and comes out as what the target picks, so each
    // call starts from its own copy of Offered. The creator's reference is given back here, so
    // callers can pass a new object straight in.
    const auto Effect = [&](TFileDataObject* Data, DWORD Offered = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK) {
        DWORD Shown = Offered;
        Target->DragEnter(Data, MK_LBUTTON, POINTL{10, 100}, &Shown);
        DWORD Over = Offered;
        Target->DragOver(MK_LBUTTON, POINTL{12, 100}, &Over);
        Target->DragLeave();
        Data->Release();
        // DragOver() isn't handed the data, so the target has to keep its answer from DragEnter().
        EXPECT_EQ(Shown, Over);
        return Shown;
    };
    EXPECT_EQ(Effect(new TFileDataObject({Wide(Source), Wide(Source)})), DROPEFFECT_NONE) << "several files";
    EXPECT_EQ(Effect(new TFileDataObject({Wide(Dir / "a folder")})), DROPEFFECT_NONE) << "a folder";
    EXPECT_EQ(Effect(new TFileDataObject({Wide(Dir / "nothing here")})), DROPEFFECT_NONE) << "no file";
    EXPECT_EQ(Effect(new TFileDataObject({}, L"monster.sou")), DROPEFFECT_NONE) << "text";
    EXPECT_EQ(Effect(new TFileDataObject({Wide(Source)})), DROPEFFECT_COPY);
    // A copy is all the window takes: a source that offers none gets none.
    EXPECT_EQ(Effect(new TFileDataObject({Wide(Source)}), DROPEFFECT_MOVE), DROPEFFECT_NONE) << "move only";
    EXPECT_EQ(Effect(new TFileDataObject({Wide(Source)}), DROPEFFECT_MOVE | DROPEFFECT_LINK), DROPEFFECT_NONE)
        << "move or link";
    EXPECT_EQ(Effect(new TFileDataObject({Wide(Source)}), DROPEFFECT_COPY), DROPEFFECT_COPY) << "copy only";
    // The condition is never met, so this runs messages for 100 ms: time for a run that a refused
    // or abandoned drag had started to show up in the log.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(Lines(), InitialLines);

    // The run starts once the drop has returned; a second drop meanwhile is
    // refused.
    auto* One = new TFileDataObject({Wide(Source)});
    // Started before the drop, to be there when the folder dialog opens. Its action tries the
    // second drop while that dialog is up, which is in the middle of the run.
    TDialogDriver Driver({{FolderTitle, [&](HWND Dialog) {
                               auto* Another = new TFileDataObject({Wide(Source)});
                               DWORD Second = DROPEFFECT_COPY;
                               Target->DragEnter(Another, MK_LBUTTON, POINTL{10, 100}, &Second);
                               Target->DragLeave();
                               Another->Release();
                               EXPECT_EQ(Second, DROPEFFECT_NONE) << "a drop during a run";
                               // The refused drop must leave the first run able to go on, so the
                               // dialog is then answered as usual.
                               TDialogDriver::Type(FirstVisible(Dialog, L"Edit"), Wide(Out));
                               TDialogDriver::Press(Dialog, IDOK);
                           }}});
    DWORD Dropped = DROPEFFECT_COPY;
    Target->DragEnter(One, MK_LBUTTON, POINTL{10, 100}, &Dropped);
    Target->Drop(One, 0, POINTL{10, 100}, &Dropped);
    EXPECT_EQ(Dropped, DROPEFFECT_COPY);
    EXPECT_EQ(Lines(), InitialLines) << "nothing runs inside the drop";
    // The run needs the message loop, which the test has to provide here. Four lines make it
    // complete: the stars, the file, the codec line and the closing line. If the time runs out,
    // the comparison below shows how far it came.
    PumpUntil([&] { return NewLines().size() >= 4; });
    EXPECT_EQ(Driver.Wait(), 1u);
    EXPECT_EQ(NewLines(), (std::vector<std::wstring>{Stars, L"Opened " + Wide(Source), CodecLine,
                                                     L"All done! 2 files dumped"}));
    One->Release();
}

TEST_F(Win32Window, ALogOfManyLinesKeepsThemAll)
{
    // Each entry's terminator is 5, so each logs a line: far more text than
    // an edit control takes by default.
    TSouBuilder Sou;
    for (int I = 0; I < 1500; ++I)
        Sou.Add({.Samples = Ramp(2), .Terminator = 5});
    WriteBytes(Source, Sou.Bytes());
    Click({ChooseFile(Wide(Source)), ChooseFolder(Wide(Out))});
    const auto Logged = NewLines();
    // Two header lines, one line for each entry and the closing line: 1503.
    ASSERT_EQ(Logged.size(), 2u + 1500u + 1u);
    EXPECT_EQ(Logged.back(), L"All done! 1500 files dumped");
    // More than the 32767 characters that are an edit control's usual limit, so the raised limit
    // was really needed.
    EXPECT_GT(GetWindowTextLengthW(Form.memoLog), 32767);
}

TEST_F(Win32Window, ANameThatIsNoFileEndsInTheErrorBoxAndTheWindowGoesOn)
{
    const fs::path Missing = Dir / "typed.sou";
    // The system's text ends in a full stop already: no second one.
    const std::wstring Reason = Wide(fs::path(MissingFileReason()));
    // Makes sure of the premise: were there no full stop here, the box's text would prove nothing
    // about a doubled one.
    ASSERT_EQ(Reason.back(), L'.');
    Click({ChooseFile(Wide(Missing)), ChooseFolder(Wide(Out)),
           ExpectErrorBox(Form.Handle, L"Cannot open file \"" + Wide(Missing) + L"\". " + Reason)});
    // The error is told in the box only; the log keeps just the header lines.
    EXPECT_EQ(NewLines(), (std::vector<std::wstring>{Stars, L"Opened " + Wide(Missing)}));

    Click({ChooseFile(Wide(Source)), ChooseFolder(Wide(Out))});
    ASSERT_FALSE(NewLines().empty());
    // The same window completes a normal run after the error.
    EXPECT_EQ(NewLines().back(), L"All done! 2 files dumped");
}

TEST_F(Win32Window, BelowMajorVersionSixTheFolderComesFromTheBrowseDialog)
{
    // Replaces the 10 that SetUp() put in. The window already exists, but the version is asked
    // again when the folder is to be chosen, so the hook still decides the dialog.
    GetOsMajorVersion = [] { return 5; };
    ASSERT_FALSE(DesktopDirectory().empty());
    // On the desktop, because PickInBrowseDialog() looks only directly below the root. That is
    // outside the test's own folder, so it is removed at the end.
    const fs::path Target = DesktopDirectory() / "speech out";
    fs::create_directories(Target);

    Click({ChooseFile(Wide(Source)), PickInBrowseDialog(L"speech out")});
    ASSERT_FALSE(NewLines().empty());
    EXPECT_EQ(NewLines().back(), L"All done! 2 files dumped");
    EXPECT_TRUE(fs::exists(Target / "1.wav"));
    // The dialog object keeps the folder picked.
    EXPECT_EQ(Form.dlgBrowseForFolder.Directory, ToString(Target));
    fs::remove_all(Target);
}

TEST_F(Win32Window, BelowMajorVersionSixTheButtonIsAPushButtonWithoutTheNote)
{
    GetOsMajorVersion = [] { return 5; };
    // The fixture's window was made before any hook, so a second one is needed to see the button
    // that version 5 gets.
    TfrmMain Old(GetModuleHandleW(nullptr));
    ASSERT_NE(Old.Handle, nullptr);
    ExpectButtonOfVersion(Old.btnChooseSource, 5);
}

TEST_F(Win32Window, ARunOnThisSystemAsksForTheFolderWithTheDialogOfItsVersion)
{
    // No hook: the version is what the system says.
    GetOsMajorVersion = RealOsMajorVersion;
    const int Major = RealOsMajorVersion();
    // Zero means that the command line named no version, and any system will do.
    if (ExpectedOsMajor != 0) {
        ASSERT_EQ(Major, ExpectedOsMajor) << "the prefix is not set to the system asked for";
    }
    ExpectButtonOfVersion(Form.btnChooseSource, Major);
    // Names in several scripts, typed into both dialogs.
    const std::wstring Scripts = L" \u00fc \u20ac \u65e5\u672c";
    const fs::path In = Dir.Path() / (L"Quelle" + Scripts);
    fs::create_directory(In);
    fs::copy_file(Source, In / "monster.sou");
    // The browse dialog can only reach a folder on the desktop; the item dialog takes any path.
    const fs::path Target = (Major < 6 ? DesktopDirectory() : Dir.Path()) / (L"speech out" + Scripts);
    fs::create_directories(Target);
    const TStep Folder = Major < 6 ? PickInBrowseDialog(Target.filename().wstring()) : ChooseFolder(Wide(Target));

    Click({ChooseFile(Wide(In / "monster.sou")), Folder});
    EXPECT_EQ(NewLines(), (std::vector<std::wstring>{Stars, L"Opened " + Wide(In / "monster.sou"), CodecLine,
                                                     L"All done! 2 files dumped"}));
    // A WAV header of 44 bytes, then one byte for each of the 100 samples.
    EXPECT_EQ(ReadBytes(Target / "1.wav").size(), 44u + 100u);
    fs::remove_all(Target);
}

TEST_F(Win32Window, TheButtonWidensAndTheLogKeepsTheBottomAndItsHeight)
{
    RECT Frame{};
    GetWindowRect(Form.Handle, &Frame);
    // The outer size grows, and the client area by the same amount: at 96 DPI from 320 x 223 to
    // 520 x 400.
    SetWindowPos(Form.Handle, nullptr, 0, 0, Frame.right - Frame.left + S(200), Frame.bottom - Frame.top + S(177),
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT Client{};
    GetClientRect(Form.Handle, &Client);
    EXPECT_EQ(Client.right, S(320) + S(200));
    // At 96 DPI the button is now 520 - 8 - 5 = 507 wide, and the log's top moves to 400 - 139 =
    // 261. All the added height goes between them.
    ExpectRect(ChildRect(Form.btnChooseSource), S(8), S(8), Client.right - S(8) - S(5), S(65));
    ExpectRect(ChildRect(Form.memoLog), 0, Client.bottom - S(139), Client.right, S(139));
    EXPECT_FALSE(GetWindowLongW(Form.memoLog, GWL_STYLE) & WS_HSCROLL);

    // A line longer than the box is wide wraps onto further rows.
    const int Before = static_cast<int>(SendMessageW(Form.memoLog, EM_GETLINECOUNT, 0, 0));
    const int Length = GetWindowTextLengthW(Form.memoLog);
    SendMessageW(Form.memoLog, EM_SETSEL, Length, Length);
    const std::wstring Long = L"\r\n" + std::wstring(300, L'w');
    SendMessageW(Form.memoLog, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Long.c_str()));
    // The count includes rows made by wrapping. The break at the start of the text accounts for
    // one more, so anything beyond that comes from the w's.
    EXPECT_GT(SendMessageW(Form.memoLog, EM_GETLINECOUNT, 0, 0), Before + 1);
}

TEST_F(Win32Window, ADpiChangeScalesTheWindowItsFontAndItsImages)
{
    // Takes a value that differs from the present one, or there would be no change to see.
    const UINT Dpi = Form.CurrentDpi() == 144 ? 192 : 144;
    RECT Suggested{100, 100, 0, 0};
    // The client size at the new DPI, widened to the outer frame: at 144 DPI 480 x 335, from
    // 334.5. Suggested then moves it to 100,100.
    RECT Frame{0, 0, MulDiv(320, Dpi, 96), MulDiv(223, Dpi, 96)};
    AdjustWindowRectEx(&Frame, GetWindowLongW(Form.Handle, GWL_STYLE), FALSE, 0);
    Suggested.right = Suggested.left + Frame.right - Frame.left;
    Suggested.bottom = Suggested.top + Frame.bottom - Frame.top;
    // Stands in for the system, which sends the new DPI in both halves of the first parameter and
    // its proposed window rectangle in the second.
    SendMessageW(Form.Handle, WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi), reinterpret_cast<LPARAM>(&Suggested));

    EXPECT_EQ(Form.CurrentDpi(), Dpi);
    RECT Now{};
    GetWindowRect(Form.Handle, &Now);
    // The window must take the proposed rectangle as it is, position included.
    ExpectRect(Now, Suggested.left, Suggested.top, Suggested.right - Suggested.left, Suggested.bottom - Suggested.top);
    LOGFONTW Font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Form.memoLog, WM_GETFONT, 0, 0)), sizeof(Font), &Font);
    // At 144 DPI 8 points are 16 pixels, so -16, and the images checked next grow from 32 to 48.
    EXPECT_EQ(Font.lfHeight, -MulDiv(8, static_cast<int>(Dpi), 72));
    int Width = 0, Height = 0;
    ImageList_GetIconSize(Form.ImageListLarge.Handle(), &Width, &Height);
    EXPECT_EQ(Width, MulDiv(32, Dpi, 96));
    RECT Client{};
    GetClientRect(Form.Handle, &Client);
    // S() asks the window for its DPI, so from here on it scales by the new one.
    ExpectRect(ChildRect(Form.btnChooseSource), S(8), S(8), Client.right - S(8) - S(5), S(65));
    ExpectRect(ChildRect(Form.memoLog), 0, Client.bottom - S(139), Client.right, S(139));
}

// What the error box shows for a failed COM call.
std::wstring ShownFor(HRESULT Result)
{
    const String Text = ShellRules::ErrorBoxText(EOleSysError::Text(Result));
    // On Windows wchar_t has 16 bits, like the characters of String, so the text is taken over as
    // it is.
    return std::wstring(reinterpret_cast<const wchar_t*>(Text.c_str()), Text.size());
}

// Puts a hook in for the life of the object.
template <typename T> class THook {
public:
    // The old value is saved while the members are initialised, before the body overwrites it. The
    // hook itself must outlive this object, which holds a reference to it.
    THook(T& Hook, T Stand) : FHook(Hook), FSaved(Hook) { FHook = Stand; }
    ~THook() { FHook = FSaved; }
    // A copy would put the old value back a second time, perhaps over a newer hook.
    THook(const THook&) = delete;
    THook& operator=(const THook&) = delete;

private:
    T& FHook;
    T FSaved;
};

TEST_F(Win32Window, AFolderDialogThatCannotBeMadeEndsInTheErrorBoxNotAsACancel)
{
    {
        SCOPED_TRACE("the item dialog");
        // The plus turns the lambda into a plain function pointer, which lets the compiler deduce
        // the same T from both arguments.
        const THook Hook(TFileOpenDialog::CreateInstance, +[](IFileOpenDialog**) { return REGDB_E_CLASSNOTREG; });
        Click({ChooseFile(Wide(Source)), ExpectErrorBox(Form.Handle, ShownFor(REGDB_E_CLASSNOTREG))});
        EXPECT_EQ(NewLines(), (std::vector<std::wstring>{Stars, L"Opened " + Wide(Source)}));
    }
    {
        SCOPED_TRACE("the browse dialog's root");
        // This hook stays set after the block ends; TearDown() restores it.
        GetOsMajorVersion = [] { return 5; };
        const THook Hook(TBrowseForFolderDialog::GetRoot, +[](HWND, PIDLIST_ABSOLUTE*) { return E_ACCESSDENIED; });
        Click({ChooseFile(Wide(Source)), ExpectErrorBox(Form.Handle, ShownFor(E_ACCESSDENIED))});
        // Two header lines from each of the two runs, and nothing from either error.
        EXPECT_EQ(NewLines().size(), 4u);
    }
    EXPECT_FALSE(ShownFor(REGDB_E_CLASSNOTREG).empty());
    // The boxes above were compared with texts from ShownFor() itself. That they are neither empty
    // nor alike shows that those comparisons could tell the errors apart.
    EXPECT_NE(ShownFor(REGDB_E_CLASSNOTREG), ShownFor(E_ACCESSDENIED));
    // A code for which the system has no words is shown as a number, in eight hexadecimal digits.
    EXPECT_EQ(EOleSysError::Text(static_cast<HRESULT>(0xA0001234)), u"OLE error A0001234");
}

// Answers as OLE does on a thread that was already set up for the other threading model.
HRESULT STDAPICALLTYPE OleInAnotherApartment(LPVOID) { return RPC_E_CHANGED_MODE; }

TEST(Win32Application, AStartWithoutOleSaysWhyInTheSystemsWords)
{
    // Must come before the application object, which starts OLE as it is made; declared first, it
    // is also the last to go.
    const THook Hook(TApplication::InitializeOle, &OleInAnotherApartment);
    const TApplication Application;
    // The constructor doesn't throw: the caller has to ask Ready() and show StartError().
    EXPECT_FALSE(Application.Ready());
    EXPECT_EQ(Application.StartError(), EOleSysError::Text(RPC_E_CHANGED_MODE));
    EXPECT_FALSE(Application.StartError().empty());
}

TEST(Win32Application, TheErrorBoxIsCaptionedWithTheExecutablesName)
{
    // Needs neither a window nor an application object. ExpectErrorBox() relies on the same name
    // to find the box.
    EXPECT_EQ(TApplication::Title(), u"win_ui_tests");
}

} // namespace
