#include "uConsole.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Console {

void TakeALostReaderAsAFailedWrite() { std::signal(SIGPIPE, SIG_IGN); }

bool Write(TStream Stream, const String& Text, OsFile::TError& Error)
{
    const int Fd = Stream == TStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    const std::string Bytes = StringToUtf8(ShownText(Text));
    size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t Wrote = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (Wrote < 0 && errno == EINTR)
            continue;
        if (Wrote <= 0) {
            // write takes no byte of a non-empty buffer only with an error.
            Error = static_cast<OsFile::TError>(Wrote < 0 ? errno : EIO);
            return false;
        }
        Done += static_cast<size_t>(Wrote);
    }
    return true;
}

bool MakeFolder(const String& Path, bool& Made, OsFile::TError& Error)
{
    // The user's umask decides the folder's mode, as mkdir's does.
    Made = ::mkdir(StringToBytes(Path).c_str(), 0777) == 0;
    if (Made || errno == EEXIST)
        return true;
    Error = static_cast<OsFile::TError>(errno);
    return false;
}

void RemoveEmptyFolder(const String& Path) { ::rmdir(StringToBytes(Path).c_str()); }

} // namespace Console
