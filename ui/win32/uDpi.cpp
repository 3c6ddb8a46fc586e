/*
 * Answers DPI questions through newer user32 functions found by name, with older calls as the
 * fallback. Each lookup runs once, at first use, and its result stays in a function-local static.
 */
#include "uDpi.h"

namespace Dpi {

namespace {

template <typename TFunc>
TFunc User32(const char* Name)
{
    return reinterpret_cast<TFunc>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), Name)));
}

UINT ScreenDpi()
{
    HDC Screen = GetDC(nullptr);
    const int Result = GetDeviceCaps(Screen, LOGPIXELSY);
    ReleaseDC(nullptr, Screen);
    return Result > 0 ? static_cast<UINT>(Result) : USER_DEFAULT_SCREEN_DPI;
}

} // namespace

UINT ForWindow(HWND Window)
{
    static const auto GetDpiForWindow = User32<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    // Zero means the window handle was invalid, so the screen's value serves instead.
    if (GetDpiForWindow)
        if (const UINT Result = GetDpiForWindow(Window))
            return Result;
    return ScreenDpi();
}

void AdjustWindowRect(RECT& Rect, DWORD Style, DWORD ExStyle, UINT Dpi)
{
    static const auto AdjustForDpi =
        User32<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    // The fallback ignores Dpi and sizes the frame without it.
    if (!AdjustForDpi || !AdjustForDpi(&Rect, Style, FALSE, ExStyle, Dpi))
        AdjustWindowRectEx(&Rect, Style, FALSE, ExStyle);
}

int SystemMetric(int Index, UINT Dpi)
{
    static const auto MetricsForDpi = User32<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    // Without the newer call, Dpi has no effect on the result.
    return MetricsForDpi ? MetricsForDpi(Index, Dpi) : GetSystemMetrics(Index);
}

} // namespace Dpi
