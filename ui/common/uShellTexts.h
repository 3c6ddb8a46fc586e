#pragma once
// The window's own texts, the same for every front end.

#include "uSysUtils.h"

namespace ShellTexts {

extern const String WindowCaption;
// The log as the window opens, one entry a line.
extern const String InitialLog[7];
extern const String ButtonCaption;
extern const String ButtonNote;
// The open-file dialog's filter: "description|patterns" pairs joined by "|".
extern const String SourceFilter;
// The folder dialogs' prompt.
extern const String FolderPromptTitle;
// The line that starts every run in the log.
extern const String RunSeparator;
extern const String OpenedPrefix;
// What screen readers call the log.
extern const String LogAccessibleName;
// The one line the Linux window says, on standard error, where it finds no
// display to open on. It ends with a line break.
extern const String NoDesktop;
// What the Linux window refuses a name a dialog handed over with, before
// the name.
extern const String CannotOpenFile;
extern const String CannotOpenFolder;
// Why the Linux window refuses a name a dialog handed over with U+FFFD in
// it, Qt's stand-in for a byte it could not decode.
extern const String QtChangedName;

// The command line's name, as installed, and what it prints besides the
// extraction's own lines: its help, its version, and the line after a
// refusal of its arguments. Each ends with a line break.
extern const String CommandName;
extern const String CommandHelp;
extern const String CommandVersion;
extern const String CommandTryHelp;
// What a folder it could not make is refused with, before its name.
extern const String CannotCreateFolder;

} // namespace ShellTexts
