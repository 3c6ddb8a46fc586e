#pragma once
// The command line's arguments and what each asks for: one table, read by
// the rules' own test (the parse) and by the program's (what it then says
// and returns). Arguments in UTF-8.

#include <string>
#include <vector>

#include "uShellRules.h"

struct TCommandArgCase {
    std::vector<std::string> Args;
    ShellRules::TCommandArgs::TAction Action;
    // Run: the speech file and the folder; Refuse: what is wrong.
    std::string Source, Dest, Problem;
};

inline const std::vector<TCommandArgCase>& CommandArgCases()
{
    using TAction = ShellRules::TCommandArgs::TAction;
    static const std::vector<TCommandArgCase> Table = {
        {{"a.sou", "out"}, TAction::Run, "a.sou", "out", ""},
        {{"--", "-a", "--help"}, TAction::Run, "-a", "--help", ""},
        {{"--", "--version", "b"}, TAction::Run, "--version", "b", ""},
        {{"-", "\xE6\x97\xA5\xE6\x9C\xAC"}, TAction::Run, "-", "\xE6\x97\xA5\xE6\x9C\xAC", ""},
        {{"a", "b", "-h"}, TAction::Help, "", "", ""},
        {{"--help", "--bogus"}, TAction::Help, "", "", ""},
        {{"-h", "--bogus"}, TAction::Help, "", "", ""},
        {{"--version"}, TAction::Version, "", "", ""},
        {{"--version", "-x"}, TAction::Version, "", "", ""},
        {{"-V", "--help"}, TAction::Version, "", "", ""},
        {{"a", "b", "--version"}, TAction::Version, "", "", ""},
        {{"-x", "--version"}, TAction::Refuse, "", "", "unknown option '-x'"},
        {{"--bogus", "--version"}, TAction::Refuse, "", "", "unknown option '--bogus'"},
        {{"-x", "a", "b"}, TAction::Refuse, "", "", "unknown option '-x'"},
        {{"a", "b", "--verbose"}, TAction::Refuse, "", "", "unknown option '--verbose'"},
        {{"--help=1"}, TAction::Refuse, "", "", "unknown option '--help=1'"},
        {{}, TAction::Refuse, "", "", "missing FILE and DIR"},
        {{"monster.sou"}, TAction::Refuse, "", "", "missing DIR after 'monster.sou'"},
        {{"a", "b", "c"}, TAction::Refuse, "", "", "extra operand 'c'"},
        {{"a", "b", "--", "c"}, TAction::Refuse, "", "", "extra operand 'c'"},
        {{"a", ""}, TAction::Refuse, "", "", "an empty name for FILE or DIR"},
        {{"", "b"}, TAction::Refuse, "", "", "an empty name for FILE or DIR"},
    };
    return Table;
}

// The arguments as a trace shows them.
inline std::string ShownArgs(const std::vector<std::string>& Args)
{
    std::string Shown;
    for (const std::string& Arg : Args)
        Shown += "[" + Arg + "] ";
    return Shown;
}
