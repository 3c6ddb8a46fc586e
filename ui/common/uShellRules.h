#pragma once
// Rules of the application shell that are not about any toolkit.

#include "uSysUtils.h"

namespace ShellRules {

// The application's title, the caption of its error box: the executable's
// name without its folder, cut before its first full stop, every character
// after the first in lower case, the first as it is (SPEECH.EXE gives
// "Speech"). Lower case is Unicode's, whatever the system or its locale.
String TitleFromExecutable(const String& ExePath);

// The message of the error box: the error's text, with a full stop added
// unless it is empty or its last character's code is not above that of the
// full stop, so text ending in ".", "!", ")", "," or a space gets none.
String ErrorBoxText(const String& Text);

} // namespace ShellRules
