#include "uCommandLine.h"

#include <exception>

#include "uConsole.h"
#include "uExceptions.h"
#include "uShellRules.h"
#include "uShellTexts.h"

int TCommandLine::Run(const std::vector<String>& Args)
{
    using TAction = ShellRules::TCommandArgs::TAction;
    const ShellRules::TCommandArgs Asked = ShellRules::ParseCommandArgs(Args);
    switch (Asked.Action) {
    case TAction::Help:
        return Console::Write(Console::TStream::Output, ShellTexts::CommandHelp) ? 0 : 1;
    case TAction::Version:
        return Console::Write(Console::TStream::Output, ShellTexts::CommandVersion) ? 0 : 1;
    case TAction::Refuse:
        Console::Write(Console::TStream::Error,
                       ShellTexts::CommandName + u": " + Asked.Problem + u"\n" + ShellTexts::CommandTryHelp);
        return 2;
    case TAction::Run:
        break;
    }
    return Extract(Asked.Source, Asked.Dest);
}

int TCommandLine::Extract(const String& Source, const String& Dest)
{
    // Every error ends here, as it ends in the window's error box.
    try {
        // A speech file that can't be opened is said before the folder is
        // made, so that a mistyped name leaves no empty folder behind.
        { const TExplorerFileStream Probe(Source); }
        OsFile::TError Error = 0;
        if (!Console::MakeFolder(Dest, Error))
            throw EFCreateError(ShellTexts::CannotCreateFolder + u"\"" + OsFile::FullPath(Dest) + u"\". " +
                                OsFile::ErrorText(Error));
        SourceFile = Source;
        DestFolder = Dest;
        const bool Done = ExtractAll();
        return Done && !FOutputFailed ? 0 : 1;
    } catch (const Exception& Error) {
        ShowError(Error.Message());
    } catch (const std::exception& Error) {
        ShowError(Utf8ToString(Error.what()));
    }
    return 1;
}

void TCommandLine::Log(const String& Text)
{
    if (!Console::Write(Console::TStream::Output, Text + u"\n"))
        FOutputFailed = true;
}

void TCommandLine::ShowError(const String& Text)
{
    Console::Write(Console::TStream::Error, ShellRules::ErrorBoxText(Text) + u"\n");
}
