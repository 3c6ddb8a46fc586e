#include "uCommandLine.h"

#include <exception>
#include <utility>

#include "uConsole.h"
#include "uExceptions.h"
#include "uShellRules.h"
#include "uShellTexts.h"

namespace {

// Removes, when it goes, the folder it names if that is empty.
struct TFolderMade {
    String Path;
    explicit TFolderMade(String Made) : Path(std::move(Made)) {}
    ~TFolderMade()
    {
        if (!Path.empty())
            Console::RemoveEmptyFolder(Path);
    }
    TFolderMade(const TFolderMade&) = delete;
    TFolderMade& operator=(const TFolderMade&) = delete;
};

} // namespace

int TCommandLine::Run(const std::vector<String>& Args)
{
    // A reader that goes away ends no run halfway: the walk writes every
    // file, and the lost lines make it a failure.
    Console::TakeALostReaderAsAFailedWrite();
    using TAction = ShellRules::TCommandArgs::TAction;
    const ShellRules::TCommandArgs Asked = ShellRules::ParseCommandArgs(Args);
    switch (Asked.Action) {
    case TAction::Help:
        Print(ShellTexts::CommandHelp);
        return OutputKept() ? 0 : 1;
    case TAction::Version:
        Print(ShellTexts::CommandVersion);
        return OutputKept() ? 0 : 1;
    case TAction::Refuse: {
        OsFile::TError Ignored = 0;
        Console::Write(Console::TStream::Error,
                       ShellTexts::CommandName + u": " + Asked.Problem + u"\n" + ShellTexts::CommandTryHelp, Ignored);
        return 2;
    }
    case TAction::Run:
        break;
    }
    return Extract(Asked.Source, Asked.Dest);
}

int TCommandLine::Extract(const String& Source, const String& Dest)
{
    bool Done = false;
    // Every error ends here, as it ends in the window's error box.
    try {
        // A speech file that can't be opened is said before the folder is
        // made, so that a mistyped name leaves no empty folder behind.
        { const TExplorerFileStream Probe(Source); }
        OsFile::TError Error = 0;
        bool Made = false;
        if (!Console::MakeFolder(Dest, Made, Error))
            throw EFCreateError(ShellTexts::CannotCreateFolder + u"\"" + OsFile::FullPath(Dest) + u"\". " +
                                OsFile::ErrorText(Error));
        // A folder this run made and left empty (no speech file, nothing
        // written) goes again, however the run ends.
        const TFolderMade Cleanup(Made ? Dest : String());
        SourceFile = Source;
        DestFolder = Dest;
        Done = ExtractAll();
        if (!Done)
            Complain(Source + u": the walk stopped early: " + FLastLine);
    } catch (const EReadError& Error) {
        // Only the speech file is read: the error names it, as given.
        ShowError(Source + u": " + Error.Message());
    } catch (const Exception& Error) {
        ShowError(Error.Message());
    } catch (const std::exception& Error) {
        ShowError(Utf8ToString(Error.what()));
    }
    return OutputKept() && Done ? 0 : 1;
}

void TCommandLine::Log(const String& Text)
{
    FLastLine = Text;
    Print(Text + u"\n");
}

void TCommandLine::Print(const String& Text)
{
    if (!FOutputFailed && !Console::Write(Console::TStream::Output, Text, FOutputError))
        FOutputFailed = true;
}

bool TCommandLine::OutputKept()
{
    if (FOutputFailed)
        Complain(u"write error: " + OsFile::ErrorText(FOutputError));
    return !FOutputFailed;
}

void TCommandLine::Complain(const String& Text)
{
    OsFile::TError Ignored = 0;
    Console::Write(Console::TStream::Error, ShellTexts::CommandName + u": " + Text + u"\n", Ignored);
}

void TCommandLine::ShowError(const String& Text) { Complain(ShellRules::ErrorBoxText(Text)); }
