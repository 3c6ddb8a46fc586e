#pragma once
// The room the title bar needs for the window's caption, where Qt or KWin
// draws it.
//
// On Wayland a desktop that draws no title bars of its own (GNOME) leaves
// them to the program, and Qt draws one with a decoration of its own, which
// never widens the window for its caption: it cuts it off, or draws a
// button over it. KWin draws its own (Breeze), and elides the caption's
// middle where the window is too narrow for it in the title bar's font:
// the rule for it covers a Plasma 6 session on Wayland, where it was
// measured. On X11 the window manager's title bar is left as it is (KWin's
// Breeze elides there too, but its room was not measured there); sway
// shows no caption.

class QWindow;

// The width Window's client area needs for its title bar, Qt's or KWin's, to
// show its caption whole and clear of the title bar's buttons, up to what
// the screen holds; 0 where its title bar needs nothing of it. Known once
// Window is shown, when Qt makes the title bar.
int TitleBarWidthNeeded(const QWindow& Window);
