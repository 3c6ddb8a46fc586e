#pragma once
// The shell's browse-for-folder dialog: a folder tree rooted at the user's
// desktop directory (the file-system folder that holds the desktop's files,
// not the virtual desktop), a title above the tree, the newer resizable
// style with its button for making a new folder, centred on the screen.

#include <windows.h>
#include <shtypes.h>

#include "uSysUtils.h"

class TBrowseForFolderDialog {
public:
    String Title;     // shown above the tree; the caption stays the system's
    String Directory; // the chosen folder's path, selected again next time

    // Shows the dialog modally; true when the user confirmed a folder, false
    // when the user cancelled. A root folder the shell can't give raises
    // EOleSysError with the system's text.
    bool Execute(HWND Owner);

    // Looks the root up: SHGetFolderLocation by default; a test puts a
    // failing one in.
    static HRESULT (*GetRoot)(HWND Owner, PIDLIST_ABSOLUTE* Root);

private:
    static int CALLBACK Callback(HWND Dialog, UINT Message, LPARAM Param, LPARAM Data) noexcept;
};
