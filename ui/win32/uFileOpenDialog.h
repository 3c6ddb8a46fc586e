#pragma once
// The system's item dialog in pick-folders mode.

#include <windows.h>
#include <shobjidl.h>

#include "uSysUtils.h"

class TFileOpenDialog {
public:
    String Title;
    String FileName; // the folder chosen last, offered again next time

    // Shows the dialog modally; true when the user confirmed a folder, false
    // when the user cancelled. A folder with no file-system path (a virtual
    // one) confirms with an empty FileName. Any other failure raises
    // EOleSysError with the system's text.
    bool Execute(HWND Owner);

    // Makes the dialog object: CoCreateInstance by default; a test puts a
    // failing one in.
    static HRESULT (*CreateInstance)(IFileOpenDialog** Dialog);
};
