#pragma once
// The command line, speech-extract FILE DIR: the extraction the window
// runs, without a window. The extraction's own lines go to standard output,
// as the window's log has them after "Opened"; an error goes to standard
// error in the words of the window's error box.

#include <vector>

#include "uSpeechExtractor.h"

class TCommandLine : protected TSpeechExtractor {
public:
    // Runs what Args (without the program's name) ask for; returns the exit
    // status: 0 when the walk reached "All done!" (or help or the version
    // was shown), 1 when it stopped early or failed, 2 for arguments it
    // can't take.
    int Run(const std::vector<String>& Args);

protected:
    void Log(const String& Text) override;

private:
    int Extract(const String& Source, const String& Dest);
    void ShowError(const String& Text);

    // A line of the log that standard output did not take.
    bool FOutputFailed = false;
};
