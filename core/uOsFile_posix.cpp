#include "uOsFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "uOsFilePosix.h"

namespace OsFile {

static_assert(sizeof(off_t) >= sizeof(int64_t), "offsets are 64-bit: build with _FILE_OFFSET_BITS=64");

TPosixCalls PosixCalls = {
    [](const char* Path, int Flags, mode_t Mode) { return ::open(Path, Flags, Mode); },
    ::fstat,
    ::stat,
    ::lstat,
    ::flock,
    ::unlink,
    ::close,
};

namespace {

// File names are UTF-8 on the systems this half serves.
std::string NativeName(const String& FileName) { return StringToUtf8(FileName); }

TOpenResult Failed(int Error) { return {-1, false, static_cast<TError>(Error)}; }

// The share modes that Windows keeps for us, kept here with advisory locks
// on the file itself (so a hard link or a symbolic link is the same file): a
// reader holds a shared lock, a creator an exclusive one. A file in use the
// other way round is refused with "Device or resource busy", and so is a
// name in the way whose file another holds (see HeldByAnother).
bool Lock(int Fd, int How, int& Error)
{
    int Result;
    do {
        Result = PosixCalls.Flock(Fd, How | LOCK_NB);
    } while (Result != 0 && errno == EINTR);
    if (Result == 0 || errno != EWOULDBLOCK)
        return true; // a filesystem without locks shares as it can
    Error = EBUSY;
    return false;
}

// The files this process has open, for reading or writing, known by
// identity: a create never replaces one of them, whatever name or link it
// is reached by. The locks guard against other processes, but they don't
// always hold (NFS grants a second descriptor of the same process the
// exclusive lock, and some file systems have no locks at all).
using TIdentity = std::pair<dev_t, ino_t>;

std::mutex OpenFilesGuard;
// By descriptor; a file being written is asked its identity only when a
// create finds a name taken, which keeps the common create to two calls.
std::map<int, std::optional<TIdentity>>& OpenFiles()
{
    static std::map<int, std::optional<TIdentity>> Files;
    return Files;
}

void NoteOpen(int Fd, std::optional<TIdentity> Identity)
{
    const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
    OpenFiles()[Fd] = Identity;
}

bool IsOpen(const struct stat& Info)
{
    const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
    for (auto& [Fd, Identity] : OpenFiles()) {
        if (!Identity) {
            struct stat Open;
            // One that can't be told may be this one.
            if (PosixCalls.Fstat(Fd, &Open) != 0)
                return true;
            Identity = TIdentity(Open.st_dev, Open.st_ino);
        }
        if (*Identity == TIdentity(Info.st_dev, Info.st_ino))
            return true;
    }
    return false;
}

// Whether the regular file under Name, itself and not what a link leads to,
// is held locked by another (another instance writing it, or reading it as
// its speech file): Windows refuses to replace a file open without sharing,
// and so does this. Only a regular file is asked: a device or a FIFO is
// never opened, nor followed a link. Error is what to refuse the name with.
bool HeldByAnother(const char* Name, int& Error)
{
    struct stat Own;
    if (PosixCalls.Lstat(Name, &Own) != 0) {
        if (errno == ENOENT)
            return false; // gone: nothing holds it
        Error = errno;
        return true;
    }
    if (!S_ISREG(Own.st_mode))
        return false;
    const int Fd = PosixCalls.Open(Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (Fd < 0) {
        // A file this process may not read can't be asked; it is replaced
        // as a name, as one that vanished or became a link in between is.
        if (errno == EACCES || errno == EPERM || errno == ENOENT || errno == ELOOP)
            return false;
        Error = errno;
        return true;
    }
    struct stat Opened;
    bool Held = true;
    if (PosixCalls.Fstat(Fd, &Opened) != 0)
        Error = errno;
    else if (!S_ISREG(Opened.st_mode) || Opened.st_dev != Own.st_dev || Opened.st_ino != Own.st_ino)
        Error = EEXIST; // the name taken again in between
    else
        Held = !Lock(Fd, LOCK_EX, Error);
    // The lock, had it been taken, goes with the descriptor.
    PosixCalls.Close(Fd);
    return Held;
}

void ForgetOpen(int Fd)
{
    const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
    OpenFiles().erase(Fd);
}

} // namespace

TOpenResult OpenRead(const String& FileName)
{
    const int Fd = PosixCalls.Open(NativeName(FileName).c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (Fd < 0)
        return Failed(errno);
    const auto Refuse = [Fd](int Error) {
        PosixCalls.Close(Fd);
        return Failed(Error);
    };
    // A folder opens for reading here but holds no bytes to read; refuse it
    // as any other system does.
    struct stat Info;
    if (PosixCalls.Fstat(Fd, &Info) != 0)
        return Refuse(errno);
    if (S_ISDIR(Info.st_mode))
        return Refuse(EISDIR);
    int Error = 0;
    if (!Lock(Fd, LOCK_SH, Error))
        return Refuse(Error);
    NoteOpen(Fd, TIdentity(Info.st_dev, Info.st_ino));
    return {Fd, true, 0};
}

TOpenResult Create(const String& FileName)
{
    const std::string Name = NativeName(FileName);
    // A new file under the name, never the file a name in the way leads
    // to: whatever stands there (a file, a link of either kind, a FIFO, a
    // device) is removed as a name, and the file is made in its place.
    // Neither open follows a symbolic link, so a name taken again in
    // between is refused, not followed.
    for (int Attempt = 0;; ++Attempt) {
        const int Fd = PosixCalls.Open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (Fd >= 0) {
            // Held while it is written: no one reads a file half made.
            int Error = 0;
            if (!Lock(Fd, LOCK_EX, Error)) {
                // Ours, and empty. Removed while it is still open: once
                // closed, the name may be someone else's file.
                PosixCalls.Unlink(Name.c_str());
                PosixCalls.Close(Fd);
                return Failed(Error);
            }
            NoteOpen(Fd, std::nullopt);
            return {Fd, true, 0};
        }
        if (errno != EEXIST || Attempt > 0)
            return Failed(errno);
        // A file this process has open (the speech file being read, a file
        // being written), by its own name or through a link of either
        // kind, stays as it is: refused as a file in use. A name that
        // can't be told from one is left alone too, unless it is a link
        // that leads nowhere.
        struct stat Info;
        if (PosixCalls.Stat(Name.c_str(), &Info) != 0) {
            if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
                return Failed(errno);
        } else if (IsOpen(Info)) {
            return Failed(EBUSY);
        }
        if (int Error = 0; HeldByAnother(Name.c_str(), Error))
            return Failed(Error);
        if (PosixCalls.Unlink(Name.c_str()) != 0)
            return Failed(errno);
    }
}

int32_t ReadAt(THandle Handle, void* Buffer, int32_t Count, int64_t Offset)
{
    ssize_t Done;
    do {
        Done = ::pread(Handle, Buffer, static_cast<size_t>(Count), static_cast<off_t>(Offset));
    } while (Done < 0 && errno == EINTR);
    return static_cast<int32_t>(Done);
}

int32_t WriteAt(THandle Handle, const void* Buffer, int32_t Count, int64_t Offset)
{
    ssize_t Done;
    do {
        Done = ::pwrite(Handle, Buffer, static_cast<size_t>(Count), static_cast<off_t>(Offset));
    } while (Done < 0 && errno == EINTR);
    return static_cast<int32_t>(Done);
}

int64_t Size(THandle Handle)
{
    struct stat Info;
    return ::fstat(Handle, &Info) == 0 ? static_cast<int64_t>(Info.st_size) : -1;
}

bool Close(THandle Handle)
{
    ForgetOpen(Handle);
    // Linux releases the descriptor even when close fails (EINTR too), so
    // it is never asked again.
    return PosixCalls.Close(Handle) == 0;
}

bool Remove(const String& FileName, TError& Error)
{
    if (PosixCalls.Unlink(NativeName(FileName).c_str()) == 0)
        return true;
    Error = static_cast<TError>(errno);
    return false;
}

String FullPath(const String& FileName)
{
    String Path = FileName;
    if (Path.empty() || Path.front() != u'/') {
        std::vector<char> Cwd(4096);
        while (::getcwd(Cwd.data(), Cwd.size()) == nullptr && errno == ERANGE)
            Cwd.resize(Cwd.size() * 2);
        Path = Utf8ToString(Cwd.data()) + u'/' + Path;
    }
    // Resolve "." and ".." by name only; the file need not exist.
    std::vector<String> Parts;
    size_t Start = 0;
    while (Start <= Path.size()) {
        size_t End = Path.find(u'/', Start);
        if (End == String::npos)
            End = Path.size();
        String Part = Path.substr(Start, End - Start);
        if (Part == u"..") {
            if (!Parts.empty())
                Parts.pop_back();
        } else if (!Part.empty() && Part != u".") {
            Parts.push_back(std::move(Part));
        }
        Start = End + 1;
    }
    String Result;
    for (const String& Part : Parts)
        Result += u'/' + Part;
    return Result.empty() ? String(u"/") : Result;
}

String ErrorText(TError Error)
{
    char Buffer[256];
    // The GNU strerror_r may return a static string instead of filling Buffer.
    const auto Text = [&](auto Result) -> const char* {
        if constexpr (std::is_same_v<decltype(Result), char*>)
            return Result;
        else
            return Result == 0 ? Buffer : "Unknown error";
    }(::strerror_r(static_cast<int>(Error), Buffer, sizeof Buffer));
    return Utf8ToString(Text);
}

} // namespace OsFile
