/*
 * Builds the error box's caption from the executable's path and finishes its message.
 */
#include "uShellRules.h"

#include "uLowerCase.h"

namespace ShellRules {

namespace {

bool IsFolderDelimiter(char16_t C)
{
#ifdef _WIN32
    return C == u'\\' || C == u'/' || C == u':';
#else
    return C == u'/';
#endif
}

} // namespace

String TitleFromExecutable(const String& ExePath)
{
    // With no delimiter the scan reaches 0, so a bare file name is kept whole.
    size_t Start = ExePath.size();
    while (Start > 0 && !IsFolderDelimiter(ExePath[Start - 1]))
        --Start;
    String Name = ExePath.substr(Start);
    if (const size_t Dot = Name.find(u'.'); Dot != String::npos)
        Name.resize(Dot);
    for (size_t I = 1; I < Name.size(); ++I)
        Name[I] = LowerCase(Name[I]);
    return Name;
}

String ErrorBoxText(const String& Text)
{
    // The empty test comes first because back() on an empty string is undefined.
    if (!Text.empty() && Text.back() > u'.')
        return Text + u'.';
    return Text;
}

} // namespace ShellRules
