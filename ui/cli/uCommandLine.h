#pragma once
// The command line, speech-extract FILE DIR: the extraction the window
// runs, without a window. The extraction's own lines go to standard output,
// as the window's log has them after "Opened"; every failure goes to
// standard error as "speech-extract: " and what it is, an error in the
// words of the window's error box.

#include <vector>

#include "uOsFile.h"
#include "uSpeechExtractor.h"

class TCommandLine : protected TSpeechExtractor {
public:
    // Runs what Args (without the program's name) ask for; returns the exit
    // status: 0 when the walk reached "All done!" (or help or the version
    // was shown) and standard output took every line, 1 when it stopped
    // early or failed, 2 for arguments it can't take.
    int Run(const std::vector<String>& Args);

protected:
    void Log(const String& Text) override;

private:
    int Extract(const String& Source, const String& Dest);
    // Text to standard output, unless an earlier write there failed: the
    // walk goes on to the end without it.
    void Print(const String& Text);
    // Says on standard error that standard output lost lines, if it did;
    // true when it lost none.
    bool OutputKept();
    // "speech-extract: " and Text, one line on standard error.
    void Complain(const String& Text);
    void ShowError(const String& Text);

    // The first write to standard output that failed, and why.
    bool FOutputFailed = false;
    OsFile::TError FOutputError = 0;
    // The walk's last line: where it stopped, when it stops early.
    String FLastLine;
};
