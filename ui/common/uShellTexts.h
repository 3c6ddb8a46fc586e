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

} // namespace ShellTexts
