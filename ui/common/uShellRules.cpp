/*
 * Works out the shell's title, error wording and command-line request purely from the strings it
 * is given, keeping no state between calls. The functions don't depend on one another. A command
 * line that can't be taken comes back as a value with its problem in words, so the caller chooses
 * where to print it and which status to exit with.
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
    // With no delimiter in the path, Start reaches 0 and the whole path is the name.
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
    if (!Text.empty() && Text.back() > u'.')
        return Text + u'.';
    return Text;
}

TCommandArgs ParseCommandArgs(const std::vector<String>& Args)
{
    using TAction = TCommandArgs::TAction;
    const auto Refuse = [](const String& Problem) { return TCommandArgs{TAction::Refuse, {}, {}, Problem}; };
    std::vector<String> Names;
    bool Options = true;
    for (const String& Arg : Args) {
        if (Options && Arg == u"--") {
            Options = false;
        } else if (Options && (Arg == u"-h" || Arg == u"--help")) {
            return {TAction::Help, {}, {}, {}};
        } else if (Options && (Arg == u"-V" || Arg == u"--version")) {
            // The size test lets a lone "-" through as a name. An empty argument gets through too,
            // and is refused once the names are counted.
            return {TAction::Version, {}, {}, {}};
        } else if (Options && Arg.size() > 1 && Arg[0] == u'-') {
            return Refuse(u"unknown option '" + Arg + u"'");
        } else {
            Names.push_back(Arg);
        }
    }
    if (Names.empty())
        return Refuse(u"missing FILE and DIR");
    if (Names.size() == 1)
        return Refuse(u"missing DIR after '" + Names[0] + u"'");
    if (Names.size() > 2)
        return Refuse(u"extra operand '" + Names[2] + u"'");
    if (Names[0].empty() || Names[1].empty())
        return Refuse(u"an empty name for FILE or DIR");
    return {TAction::Run, Names[0], Names[1], {}};
}

} // namespace ShellRules
