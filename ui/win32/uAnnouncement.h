#pragma once
// How a run ended, said once by screen readers while the focus stays where
// it is. A screen reader speaks the name of the object that an event
// names, so the words are the name of a label of their own, out of sight
// (it has no size), and the events name the label; the log keeps its name.
// From Windows 10 1709 on, where a client of UI Automation listens, the
// line goes out as UI Automation's notification, the way the system's own
// programs tell a result; from Windows 8 on otherwise the label is a polite
// live region and its change is raised, never both. Before Windows 8
// nothing is said.

#include <windows.h>

#include "uLiveRegion.h"
#include "uSysUtils.h"

class TAnnouncement {
public:
    TAnnouncement() = default;
    TAnnouncement(const TAnnouncement&) = delete;
    TAnnouncement& operator=(const TAnnouncement&) = delete;

    // Label, a static control, carries the words; it must outlive the
    // attachment.
    void Attach(HWND Label);
    // Lets the label go, while it is still there.
    void Detach() noexcept;
    // Has screen readers say Line.
    void Say(const String& Line) noexcept;

private:
    HWND FLabel = nullptr;
    TLiveRegion FLive;
};
