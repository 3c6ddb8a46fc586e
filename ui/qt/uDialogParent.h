#pragma once
// Whether the system's own file dialogs can belong to the program's window.
//
// A platform theme (the GTK one, which Debian's Qt recommends) shows the
// system's dialog in place of Qt's. On X11 it is made the window's
// transient. On Wayland a dialog of another toolkit can be made the
// window's child only through a handle the window exports (xdg-foreign),
// which Qt passes to the GTK dialog from 6.5 on; before that the dialog
// opens as a window of its own, unnamed, that a compositor tiles beside
// ours. There Qt's own dialog, which is the window's child, is shown
// instead.

class QFileDialog;

// True on a Wayland display with a Qt older than 6.5.
bool SystemDialogsStandAlone();

// Sets Dialog up to belong to its parent, and gives it the title a dialog
// of its kind has when the program names none.
void BelongToParent(QFileDialog& Dialog);
