#pragma once
// The application object: COM for the main thread as a single-threaded
// apartment, the common controls, the message loop and the standard error
// box.

#include <windows.h>

#include "uSysUtils.h"

class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Runs the message loop until the main window is closed, with Tab and
    // Shift+Tab moving between its controls; returns the exit code.
    static int Run(HWND MainWindow);
    // What the loop does with one message: Esc to the window goes nowhere,
    // Tab and the dialog keys to the dialog manager, the rest to the
    // window it is for.
    static void ProcessMessage(HWND MainWindow, const MSG& Message);

    // The caption of the error box, from the executable's name.
    static String Title();
    // Shows the standard error box, owned by Owner.
    static void ShowException(HWND Owner, const String& Text);

    // Whether COM and OLE came up; the folder dialogs and drops need them.
    bool Ready() const { return SUCCEEDED(FComInit); }
    // Why they did not, in the system's words.
    String StartError() const;

    // Initialises OLE: OleInitialize by default; a test puts a failing one in.
    static HRESULT(STDAPICALLTYPE* InitializeOle)(LPVOID Reserved);

private:
    HRESULT FComInit;
};
