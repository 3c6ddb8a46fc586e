#pragma once
// A control as a polite live region, the way Windows 8 and later expect of
// a Win32 control: its live setting told through the system's annotation
// service, and the live-region event raised when it has changed. A
// screen reader then says the control's name once it has said what it is
// saying, and the focus stays where it is. Before Windows 8 nothing is set
// or raised.

#include <windows.h>
#include <oleacc.h>

#include "uWinHandles.h"

class TLiveRegion {
public:
    TLiveRegion() = default;
    ~TLiveRegion() { Detach(); }
    TLiveRegion(const TLiveRegion&) = delete;
    TLiveRegion& operator=(const TLiveRegion&) = delete;

    // Makes Control the live region; it must outlive the attachment.
    void Attach(HWND Control);
    // Takes the live setting back, while the control is still there.
    void Detach() noexcept;
    // Tells screen readers the control's text has changed.
    void Changed() const noexcept;

private:
    HWND FControl = nullptr;
    // The service that holds the live setting, where it took it.
    TComPtr<IAccPropServices> FAnnotations;
};
