#pragma once
// Gives a control the name and description a screen reader reads, where
// the system's own accessible object for it has none: the log has no label
// to be named after, and a command link's note is no part of its name.
// The system annotates the control with the two texts where it can;
// elsewhere the control answers WM_GETOBJECT with the system's object
// wrapped in one that tells them and passes the rest of IAccessible through.

#include <windows.h>
#include <oleacc.h>

#include "uSysUtils.h"

namespace AccessibleText {

// Name or Description left empty keeps the system's own. The texts must
// outlive the control.
void Attach(HWND Control, const String* Name, const String* Description);

// Makes the annotation service: CoCreateInstance by default; a test puts
// one of its own in.
extern HRESULT (*CreateAnnotations)(IAccPropServices** Services);

} // namespace AccessibleText
