#pragma once
// Gives a control the name and description a screen reader reads, where
// the system's own accessible object for it has none: the log has no label
// to be named after, and a command link's note is no part of its name.
// The control answers WM_GETOBJECT with the system's object wrapped in one
// that tells these two texts and passes everything else through.

#include <windows.h>

#include "uSysUtils.h"

namespace AccessibleText {

// Name or Description left empty keeps the system's own. The texts must
// outlive the control.
void Attach(HWND Control, const String* Name, const String* Description);

} // namespace AccessibleText
