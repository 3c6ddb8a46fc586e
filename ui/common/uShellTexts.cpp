/*
 * Holds wording that the window's flow and the command line show. Some strings are whole lines and
 * others are pieces that callers join, so a space or line break at an end matters. They are built
 * at start-up, in no set order against other files' globals, so a global's constructor elsewhere
 * can't count on them.
 */
#include "uShellTexts.h"

namespace ShellTexts {

const String WindowCaption = u"Brinmoor Vadaze Speech Extractor";

// The 7 must match the rows: fewer rows would leave empty strings at the end, more wouldn't
// compile.
const String InitialLog[7] = {
    u"Brinmoor Vadaze Speech Extractor",
    u"Version 0.1",
    u"By the Speech Extractor contributors",
    u"https://speech-extractor.example.org/",
    u"",
    u"Extracts the speech samples from the monster.sou file in the ",
    u"Brinmoor talkie prototype.",
};

const String ButtonCaption = u"Select the monster.sou file";
const String ButtonNote = u"Then choose where to save the files";

const String SourceFilter = u"monster.sou files|monster.sou";

const String FolderPromptTitle = u"Choose a folder to save the speech files into";

// Parentheses give 48 asterisks; braces would give two characters, code 48 ("0") and one asterisk.
const String RunSeparator(48, u'*');
const String OpenedPrefix = u"Opened ";

const String LogAccessibleName = u"Log";

const String NoDesktop = u"speech-extractor: no desktop to open the window on (no display could be reached); "
                         u"'speech-extract FILE DIR' extracts without one\n";
const String CannotOpenFile = u"Cannot open file ";
const String CannotOpenFolder = u"Cannot open folder ";
const String QtChangedName = u"Qt may have changed this name, a byte of it not UTF-8; "
                             u"'speech-extract FILE DIR' takes any name as it is";

const String CommandName = u"speech-extract";

// Print adds no line break, so the text ends in its own. The exit statuses must agree with what
// TCommandLine::Run returns.
const String CommandHelp =
    u"Usage: speech-extract [OPTION]... FILE DIR\n"
    u"Write every voice entry of the speech file FILE (monster.sou) into the\n"
    u"folder DIR as a numbered 8-bit mono WAVE file, 1.wav, 2.wav and so on,\n"
    u"and print what the walk found, one line each.\n"
    u"\n"
    u"DIR is made if it is missing; the folder it is in must exist. FILE is only\n"
    u"read. A name in DIR in the way of a WAVE file is replaced as a name, and\n"
    u"nothing outside DIR is written.\n"
    u"\n"
    u"  -h, --help     show this help and exit\n"
    u"  -V, --version  show the version and exit\n"
    u"  --             end of options: the next arguments are FILE and DIR\n"
    u"\n"
    u"Exit status: 0 when the walk reached the end of FILE (\"All done!\"),\n"
    u"1 when it stopped early, failed or lost output (each said on standard\n"
    u"error, as speech-extract: and what happened), 2 for a command line it\n"
    u"can't take. The walk goes on to the end of FILE when standard output\n"
    u"fails, as when a reader such as head goes away.\n"
    u"\n"
    u"Example: speech-extract monster.sou voices\n";

// The version macro must be a string literal, as it is joined to its neighbours at compile time.
const String CommandVersion = u"speech-extract (Speech Extractor) " SPEECH_PROJECT_VERSION u"\n";

const String CommandTryHelp = u"Try 'speech-extract --help' for more information.\n";

// TCommandLine::Extract adds the quoted full path, a full stop and the system's reason.
const String CannotCreateFolder = u"Cannot create folder ";

} // namespace ShellTexts
