#pragma once
// The system's item dialog in pick-folders mode.

#include <windows.h>
#include <shobjidl.h>

#include "uSysUtils.h"

class TFileOpenDialog {
public:
    String Title;
    String FileName; // the folder chosen last, offered again next time

    // Shows the dialog modally; true when the user confirmed a folder. A
    // folder with no file-system path (a virtual one) confirms with an
    // empty FileName.
    bool Execute(HWND Owner);
};
