#include <windows.h>

#include "formMain.h"
#include "uApplication.h"
#include "uSystemLibrary.h"

// There is no command line: the arguments are ignored.
int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int CmdShow)
{
    SystemLibrary::RestrictDllSearch();
    TApplication Application;
    TfrmMain frmMain(Instance);
    if (!frmMain.Handle)
        return 1;
    frmMain.Show(CmdShow);
    return TApplication::Run(frmMain.Handle);
}
