#pragma once
// What a click on the window's one button does, whatever toolkit draws the
// window: ask for the speech file, note it in the log, ask for the output
// folder and, when one was given, run the extraction. Front ends supply the
// dialogs and the log.

#include <atomic>
#include <functional>

#include "uSpeechExtractor.h"

class TClickFlow : protected TSpeechExtractor {
public:
    // A click or a drop is being handled; safe to ask from any thread.
    bool Busy() const { return FBusy; }

protected:
    // Runs Flow unless one is already running. An error it ends in ends it
    // here and goes to ShowError, so that no error travels on into the
    // toolkit's or the system's frames.
    void RunGuarded(const std::function<void()>& Flow);
    // Shows the standard error box with the error's text.
    virtual void ShowError(const String& Text) = 0;

    // The whole flow, from the file dialog on.
    void RunClickFlow();
    // The flow from the point a speech file has been chosen (by the file
    // dialog or by dropping it onto the window).
    void RunFromSource(const String& Source);

    // Runs the extraction; a front end wraps it to show that it is busy.
    virtual void RunExtraction() { ExtractAll(); }

    // Each shows its dialog modally; true when the user confirmed, with the
    // chosen path in Path.
    virtual bool ExecuteOpenDialogFile(String& Path) = 0;
    virtual bool ExecuteFileOpenDialogFolder(String& Path) = 0;
    // The folder dialog of systems below major version 6. Every front end
    // says what that is, so that none gets the item dialog there by
    // forgetting: Windows has the shell's browse dialog, and a system with
    // no such older version shows the dialog above.
    virtual bool ExecuteBrowseForFolder(String& Path) = 0;

private:
    std::atomic<bool> FBusy{false};
};
