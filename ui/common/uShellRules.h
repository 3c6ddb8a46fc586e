#pragma once
// Rules of the application shell that are not about any toolkit.

#include <vector>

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

// What a command line asks for.
struct TCommandArgs {
    enum class TAction { Run, Help, Version, Refuse };
    TAction Action;
    // Run: the speech file and the output folder.
    String Source;
    String Dest;
    // Refuse: what is wrong with the arguments, without a line break.
    String Problem;
};

// The command line's arguments (without the program's name), as command
// line users expect them: read in order, the first of -h, --help, -V and
// --version asks for itself, an unknown option is refused where it stands,
// and "--" makes every argument after it a name. Exactly two names must
// remain, neither empty; "-" alone is a name.
TCommandArgs ParseCommandArgs(const std::vector<String>& Args);

} // namespace ShellRules
