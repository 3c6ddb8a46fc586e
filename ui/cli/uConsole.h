#pragma once
// The command line's calls to the system, beside the core's: its standard
// output and error, and the output folder it makes. The POSIX half lives in
// uConsole_posix.cpp, the Win32 half in uConsole_win32.cpp.

#include "uOsFile.h"
#include "uSysUtils.h"

namespace Console {

enum class TStream { Output, Error };

// Makes a reader that goes away (the end of a pipe closed, as `| head -1`
// closes it) a failed write, as a full disk is, instead of the end of the
// program: on POSIX SIGPIPE is ignored, so write says EPIPE; Windows has
// no such signal.
void TakeALostReaderAsAFailedWrite();

// Writes Text, whose lines end in "\n", to standard output or error, all of
// it or as much as the system takes: in UTF-8 on Linux; on Windows as the
// console's own UTF-16 text where the stream is a console, else in UTF-8
// with CRLF line ends. False, with the system's code in Error, when the
// system refused.
bool Write(TStream Stream, const String& Text, OsFile::TError& Error);

// Makes the folder Path unless a name already stands there (whatever it
// is: the extraction judges it). Only Path itself is made, never a folder
// above it; Made says whether this call made it. False, with the system's
// code in Error, when it could not.
bool MakeFolder(const String& Path, bool& Made, OsFile::TError& Error);

// Removes the folder Path if it is empty; a folder that holds anything, or
// that the system won't remove, stays as it is.
void RemoveEmptyFolder(const String& Path);

} // namespace Console
