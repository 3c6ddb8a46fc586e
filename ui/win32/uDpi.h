#pragma once
// Dots per inch, per window where the system tells them (Windows 10 on) and
// the screen's otherwise. The newer calls are looked up at run time, so the
// program still starts on systems that lack them.

#include <windows.h>

namespace Dpi {

UINT ForWindow(HWND Window);
// Adds the frame of a window of these styles to Rect, at Dpi.
void AdjustWindowRect(RECT& Rect, DWORD Style, DWORD ExStyle, UINT Dpi);
int SystemMetric(int Index, UINT Dpi);
inline int Scale(int Value, UINT Dpi) { return MulDiv(Value, static_cast<int>(Dpi), USER_DEFAULT_SCREEN_DPI); }

} // namespace Dpi
