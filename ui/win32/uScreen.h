#pragma once
// Where windows go on the screen.

#include <windows.h>

// Moves Window, at its present size, to the middle of the work area of the
// monitor it is on.
void CentreOnWorkArea(HWND Window);
