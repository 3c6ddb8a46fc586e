/*
 * Centres within the work area, which leaves out the taskbar.
 */
#include "uScreen.h"

void CentreOnWorkArea(HWND Window)
{
    RECT Frame{};
    GetWindowRect(Window, &Frame);
    MONITORINFO Monitor{};
    Monitor.cbSize = sizeof(Monitor);
    GetMonitorInfoW(MonitorFromWindow(Window, MONITOR_DEFAULTTOPRIMARY), &Monitor);
    const RECT& Area = Monitor.rcWork;
    const int Width = Frame.right - Frame.left;
    const int Height = Frame.bottom - Frame.top;
    // A 400-wide window in an area from 0 to 1920 lands at 760; a larger one overhangs both sides.
    SetWindowPos(Window, nullptr, Area.left + (Area.right - Area.left - Width) / 2,
                 Area.top + (Area.bottom - Area.top - Height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
