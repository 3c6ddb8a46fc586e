#include "uClickFlow.h"

#include <exception>

#include "uExceptions.h"
#include "uOsVersion.h"
#include "uShellTexts.h"

void TClickFlow::RunGuarded(const std::function<void()>& Flow)
{
    if (FBusy.exchange(true))
        return;
    struct TDone {
        std::atomic<bool>& Busy;
        ~TDone() { Busy = false; }
    } Done{FBusy};
    try {
        Flow();
    } catch (const Exception& Error) {
        ShowError(ShownText(Error.Message()));
    } catch (const std::exception& Error) {
        ShowError(Utf8ToString(Error.what()));
    }
}

void TClickFlow::RunClickFlow()
{
    SourceFile.clear();
    DestFolder.clear();
    String Source;
    if (!ExecuteOpenDialogFile(Source))
        return;
    RunFromSource(Source);
}

void TClickFlow::RunFromSource(const String& Source)
{
    SourceFile = Source;
    DestFolder.clear();
    // The file isn't opened yet: the line reports the choice.
    Log(ShellTexts::RunSeparator);
    Log(ShellTexts::OpenedPrefix + ShownText(SourceFile));

    // The item dialog's pick-folders mode exists from major version 6 on.
    String Folder;
    const bool Chosen =
        GetOsMajorVersion() >= 6 ? ExecuteFileOpenDialogFolder(Folder) : ExecuteBrowseForFolder(Folder);
    if (Chosen)
        DestFolder = Folder;

    // A dialog confirmed without a path leaves nothing to write into.
    if (!DestFolder.empty())
        RunExtraction();
}
