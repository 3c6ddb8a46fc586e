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
// name in the way whose file another holds (see RemoveInTheWay).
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

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

bool UnlinkName(const char* Name, int& Error)
{
    if (PosixCalls.Unlink(Name) == 0 || errno == ENOENT)
        return true;
    Error = errno;
    return false;
}

// Removes the name in the way, itself and not what a link leads to. A
// name whose file is in use is refused as busy, judged by the file it leads
// to, as Windows judges it: the name's own regular file, or the regular file
// a symbolic link leads to, that another holds locked (another instance
// writing it, or reading it as its speech file). That file is locked first
// and held locked until the name is gone, so another instance that comes
// for the name meanwhile finds it held. Only a regular file is opened: a
// device or a FIFO never is. Error is what to refuse the name with.
bool RemoveInTheWay(const char* Name, int& Error)
{
    struct stat Own;
    if (PosixCalls.Lstat(Name, &Own) != 0) {
        if (errno == ENOENT)
            return true; // gone already
        Error = errno;
        return false;
    }
    const bool Link = S_ISLNK(Own.st_mode);
    // The file to ask: the name's own, or what the link leads to.
    struct stat Asked = Own;
    if (Link && PosixCalls.Stat(Name, &Asked) != 0) {
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) {
            Error = errno;
            return false;
        }
        return UnlinkName(Name, Error); // a link that leads nowhere
    }
    if (!S_ISREG(Asked.st_mode))
        return UnlinkName(Name, Error);
    // Open for writing where it may be, since an exclusive lock on NFS needs
    // that; for reading where not. Opened either way, nothing is written.
    const int Probe = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (Link ? 0 : O_NOFOLLOW);
    int Fd = PosixCalls.Open(Name, O_RDWR | Probe, 0);
    if (Fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
        Fd = PosixCalls.Open(Name, O_RDONLY | Probe, 0);
    if (Fd < 0) {
        // A file this process may not read can't be asked; it is replaced
        // as a name, as one that vanished or became a link in between is.
        if (errno == EACCES || errno == EPERM || errno == ENOENT || errno == ELOOP)
            return UnlinkName(Name, Error);
        Error = errno;
        return false;
    }
    struct stat Opened, Now;
    bool Removed = false;
    if (PosixCalls.Fstat(Fd, &Opened) != 0) {
        Error = errno;
    } else if (!S_ISREG(Opened.st_mode) || !SameFile(Opened, Asked)) {
        Error = EEXIST; // the name taken again in between
    } else if (Lock(Fd, LOCK_EX, Error)) {
        // Held now: the name must still be the one asked, else it is
        // another's.
        if (PosixCalls.Lstat(Name, &Now) != 0) {
            if (errno == ENOENT)
                Removed = true;
            else
                Error = errno;
        } else if (!SameFile(Now, Own)) {
            Error = EEXIST;
        } else {
            Removed = UnlinkName(Name, Error);
        }
    }
    // The lock goes with the descriptor, once the name is gone.
    PosixCalls.Close(Fd);
    return Removed;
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
                // Ours, and empty, but another holds it: it may be about to
                // replace it, and then the name leads to its file. Removed
                // only while the name still leads to ours.
                struct stat Made, Now;
                if (PosixCalls.Fstat(Fd, &Made) == 0 && PosixCalls.Lstat(Name.c_str(), &Now) == 0 &&
                    SameFile(Made, Now))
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
        if (int Error = 0; !RemoveInTheWay(Name.c_str(), Error))
            return Failed(Error);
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
