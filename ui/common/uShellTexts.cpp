/*
 * Defines the constant texts for the window, its dialogs and its log.
 */
#include "uShellTexts.h"

namespace ShellTexts {

const String WindowCaption = u"Brinmoor Vadaze Speech Extractor";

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

// The parentheses matter: they ask for 48 asterisks, while braces would give the two characters
// "0*".
const String RunSeparator(48, u'*');
// Ends in a space because the path is appended directly.
const String OpenedPrefix = u"Opened ";

const String LogAccessibleName = u"Log";

} // namespace ShellTexts
