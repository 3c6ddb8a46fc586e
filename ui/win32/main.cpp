#include <windows.h>

#include "formMain.h"
#include "uApplication.h"
#include "uSystemLibrary.h"

// There is no command line: the arguments are ignored.
int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int CmdShow)
{
    SystemLibrary::RestrictDllSearch();
    TApplication Application;
    // Without COM and OLE no folder can be asked for: say why, and end.
    if (!Application.Ready()) {
        TApplication::ShowException(nullptr, Application.StartError());
        return 1;
    }
    TfrmMain frmMain(Instance);
    if (!frmMain.Handle)
        return 1;
    frmMain.Show(CmdShow);
    return TApplication::Run(frmMain.Handle);
}
