#pragma once
// The system's open-file dialog. Its filter is a list of
// "description|patterns" pairs joined by "|", patterns separated by ";",
// e.g. "Sound files|*.wav;*.voc".

#include <windows.h>

#include "uSysUtils.h"

class TOpenDialog {
public:
    String Filter;
    String Title;    // empty: the system's default
    String FileName; // the last choice, offered again next time

    // Shows the dialog modally; true when the user confirmed a name, which
    // need not name an existing file.
    bool Execute(HWND Owner);

    // The filter as the system takes it: each part ended by a NUL, the list
    // by a second one.
    static String SystemFilter(const String& Filter);
};
