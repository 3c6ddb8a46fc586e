#pragma once
// The room the title bar needs for the window's caption, where Qt draws it.
//
// On Wayland a desktop that draws no title bars of its own (GNOME) leaves
// them to the program, and Qt draws one with a decoration of its own, which
// never widens the window for its caption: it cuts it off, or draws a
// button over it. Where a title bar is the desktop's (X11, KWin, sway) it
// needs nothing of the window.

class QWindow;

// The width Window's client area needs for the title bar Qt draws for it to
// show its caption whole and clear of the title bar's buttons, up to what
// the screen holds; 0 where Qt draws no title bar. Known once Window is
// shown, when Qt makes the title bar.
int TitleBarWidthNeeded(const QWindow& Window);
