/*
 * Runs a list of steps on a second thread while the test's own thread sits in a dialog's modal
 * loop. For each step, in order, that thread polls the process's top-level windows for a visible
 * dialog with the step's caption, runs the action on it and waits until it has gone. A step whose
 * dialog never comes or never goes records a test failure and ends the run, after the dialogs
 * still open have been dismissed so that the test's thread can return. Reading a control waits for
 * its answer; typing and pressing only post messages.
 */
#include "TDialogDriver.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

// Bounds each wait on its own: for a dialog to appear, for it to go, and for CloseAll() as a
// whole.
constexpr DWORD StepTimeoutMs = 20000;

struct TFind {
    const std::wstring* Caption;
    DWORD Process;
    HWND Found = nullptr;
};

BOOL CALLBACK FindDialog(HWND Window, LPARAM Param)
{
    auto& Find = *reinterpret_cast<TFind*>(Param);
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    // #32770 is the window class of the system's dialogs. TRUE goes on to the next window; FALSE,
    // below, ends the enumeration at the first match.
    if (Process != Find.Process || !IsWindowVisible(Window) || TDialogDriver::ClassOf(Window) != L"#32770")
        return TRUE;
    if (!Find.Caption->empty() && TDialogDriver::Text(Window) != *Find.Caption)
        return TRUE;
    Find.Found = Window;
    return FALSE;
}

struct TCollect {
    const wchar_t* Class;
    std::vector<HWND>* Out;
};

BOOL CALLBACK CollectChild(HWND Window, LPARAM Param)
{
    auto& Collect = *reinterpret_cast<TCollect*>(Param);
    // A null Class takes every descendant. The comparison minds case.
    if (!Collect.Class || TDialogDriver::ClassOf(Window) == Collect.Class)
        Collect.Out->push_back(Window);
    return TRUE;
}

} // namespace

// FThread is declared last, so the steps and both atomics exist before Run() uses them.
TDialogDriver::TDialogDriver(std::vector<TStep> Steps) : FSteps(std::move(Steps)), FThread([this] { Run(); }) {}

TDialogDriver::~TDialogDriver()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

size_t TDialogDriver::Wait()
{
    if (FThread.joinable())
        FThread.join();
    return FDone;
}

void TDialogDriver::Run()
{
    // Each step waits for its dialog to go, so the next visible one found
    // is the next step's.
    for (const TStep& Step : FSteps) {
        const DWORD Start = GetTickCount();
        HWND Dialog = nullptr;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        while (!FStop && GetTickCount() - Start < StepTimeoutMs) {
            TFind Find{&Step.Caption, GetCurrentProcessId()};
            EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&Find));
            if (Find.Found) {
                Dialog = Find.Found;
                break;
            }
            Sleep(50);
        }
        if (!Dialog) {
            ADD_FAILURE() << "no dialog \"" << std::string(Step.Caption.begin(), Step.Caption.end())
                          << "\" appeared";
            CloseAll();
            return;
        }
        // Let it finish setting itself up before a key reaches it.
        Sleep(300);
        Step.Action(Dialog);
        // Wait for it to go before looking for the next one.
        const DWORD Closing = GetTickCount();
        while (IsWindow(Dialog) && IsWindowVisible(Dialog) && GetTickCount() - Closing < StepTimeoutMs && !FStop)
            Sleep(50);
        if (IsWindow(Dialog) && IsWindowVisible(Dialog)) {
            ADD_FAILURE() << "the dialog \"" << std::string(Step.Caption.begin(), Step.Caption.end())
                          << "\" stayed open";
            CloseAll();
            return;
        }
        // Counted only once the dialog has gone, so a failed step leaves Wait() below Count().
        ++FDone;
    }
}

void TDialogDriver::CloseAll()
{
    // Whatever is still open holds the test's thread in its modal loop.
    const std::wstring Any;
    const DWORD Start = GetTickCount();
    while (GetTickCount() - Start < StepTimeoutMs) {
        TFind Find{&Any, GetCurrentProcessId()};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&Find));
        if (!Find.Found)
            return;
        // A box with nothing but an OK button has no IDCANCEL child and is confirmed instead.
        Press(Find.Found, GetDlgItem(Find.Found, IDCANCEL) ? IDCANCEL : IDOK);
        Sleep(200);
    }
}

std::vector<HWND> TDialogDriver::Children(HWND Parent, const wchar_t* Class)
{
    std::vector<HWND> Result;
    TCollect Collect{Class, &Result};
    EnumChildWindows(Parent, CollectChild, reinterpret_cast<LPARAM>(&Collect));
    return Result;
}

std::wstring TDialogDriver::Text(HWND Window)
{
    // With a time-out, so a busy window can't hang the driver.
    DWORD_PTR Length = 0;
    if (!SendMessageTimeoutW(Window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &Length))
        return {};
    // One more for the NUL that WM_GETTEXT writes but doesn't count: "abc" needs 4 and is cut back
    // to 3.
    std::wstring Buffer(Length + 1, L'\0');
    if (!SendMessageTimeoutW(Window, WM_GETTEXT, Buffer.size(), reinterpret_cast<LPARAM>(Buffer.data()),
                             SMTO_ABORTIFHUNG, 5000, &Length))
        return {};
    Buffer.resize(Length);
    return Buffer;
}

std::wstring TDialogDriver::ClassOf(HWND Window)
{
    wchar_t Name[256] = {};
    const int Length = GetClassNameW(Window, Name, 256);
    return std::wstring(Name, Length > 0 ? Length : 0);
}

void TDialogDriver::Type(HWND Edit, const std::wstring& Text)
{
    // 0 to -1 selects everything, so the first character replaces the old text.
    PostMessageW(Edit, EM_SETSEL, 0, -1);
    for (wchar_t C : Text)
        PostMessageW(Edit, WM_CHAR, C, 1);
}

void TDialogDriver::Press(HWND Dialog, int Id)
{
    PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(Id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(Dialog, Id)));
}

bool PumpUntil(const std::function<bool()>& Done, DWORD TimeoutMs)
{
    const DWORD Start = GetTickCount();
    while (!Done()) {
        if (GetTickCount() - Start > TimeoutMs)
            return false;
        MSG Message;
        while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&Message);
            DispatchMessageW(&Message);
        }
        // Wakes after 20 ms even without a message, so Done() is asked again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}
