#include "uOsFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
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
    [](int Fd, int Command, struct flock* Lock) { return ::fcntl(Fd, Command, Lock); },
    ::unlink,
    ::close,
};

std::chrono::milliseconds FolderWait = std::chrono::seconds(5);

namespace {

// File names are UTF-8 on the systems this half serves.
std::string NativeName(const String& FileName) { return StringToUtf8(FileName); }

TOpenResult Failed(int Error) { return {-1, false, static_cast<TError>(Error)}; }

// 0 once the lock is held, else the system's code: EWOULDBLOCK while
// another holds a lock of flock's kind on the file.
int TryLock(int Fd, int How = LOCK_EX)
{
    int Result;
    do {
        Result = PosixCalls.Flock(Fd, How | LOCK_NB);
    } while (Result != 0 && errno == EINTR);
    return Result == 0 ? 0 : errno;
}

// The share modes that Windows keeps for us, kept here with advisory locks
// on the file itself (so a hard link or a symbolic link is the same file): a
// reader holds a shared lock, a creator an exclusive one. A file in use the
// other way round is refused with "Device or resource busy", and so is a
// name in the way whose file another holds (see RemoveInTheWay).
bool Lock(int Fd, int How, int& Error)
{
    if (TryLock(Fd, How) != EWOULDBLOCK)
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
// By descriptor; the identity of one the system wouldn't tell is asked
// again when a create finds a name taken.
std::map<int, std::optional<TIdentity>>& OpenFiles()
{
    static std::map<int, std::optional<TIdentity>> Files;
    return Files;
}

// The names of the files made here that are open, by descriptor, and the
// last one closed with its identity: a file that couldn't be finished is
// removed after its close, and by then another run may have taken its name.
std::map<int, std::string>& MadeNames()
{
    static std::map<int, std::string> Names;
    return Names;
}
// The last one is held by a path (O_PATH, which holds no lock and changes
// nothing others see) from its close to the file layer's next call: a file
// closed and removed from its name may give its inode number to the next
// file made, and then only a file still held is known by its identity.
struct TMade {
    std::string Name;
    std::optional<TIdentity> Identity;
    int Held = -1;
};
std::optional<TMade> LastMade;

// The last file made no longer held, but known: what it was.
std::optional<TMade> LetGoOfLastMade()
{
    std::optional<TMade> Made;
    {
        const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
        Made = LastMade;
        if (LastMade)
            LastMade->Held = -1;
    }
    if (Made && Made->Held >= 0)
        PosixCalls.Close(Made->Held);
    return Made;
}

void NoteOpen(int Fd, std::optional<TIdentity> Identity, const std::string& Made = {})
{
    const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
    OpenFiles()[Fd] = Identity;
    if (!Made.empty())
        MadeNames()[Fd] = Made;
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

// Removes the name only while it is still what was looked at (Seen): a
// name taken again in between is refused, not removed.
bool UnlinkSeen(const char* Name, const struct stat& Seen, int& Error)
{
    struct stat Now;
    if (PosixCalls.Lstat(Name, &Now) != 0) {
        if (errno == ENOENT)
            return true; // gone already
        Error = errno;
        return false;
    }
    if (!SameFile(Now, Seen)) {
        Error = EEXIST;
        return false;
    }
    return UnlinkName(Name, Error);
}

// Closes a descriptor when it goes.
class TDescriptor {
public:
    explicit TDescriptor(int Fd = -1) : FFd(Fd) {}
    ~TDescriptor() { Reset(-1); }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return FFd; }
    void Reset(int Fd)
    {
        if (FFd >= 0)
            PosixCalls.Close(FFd);
        FFd = Fd;
    }

private:
    int FFd;
};

// The lock on the folder that holds Name, for as long as this lives. Every
// run of this program replaces a name in the way only while it holds it,
// so two runs writing into one folder take turns at looking, asking,
// removing and creating, and neither removes a file the other has made. A
// folder that can't be opened for reading (one the user may only write
// into) or a file system without locks is used without it. One another
// holds longer than FolderWait is refused as in use: the window waits for
// it, and a program holding it, or a run stopped in its turn, would keep
// it waiting for good.
class TFolderLock {
public:
    explicit TFolderLock(const std::string& Name)
    {
        const size_t Slash = Name.rfind('/');
        const std::string Folder = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Name.substr(0, Slash);
        FFolder.Reset(PosixCalls.Open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        if (FFolder.Get() < 0) {
            if (errno != EACCES && errno != EPERM)
                FError = errno;
            return;
        }
        // Waited for: the other run holds it only for a few calls.
        const auto Until = std::chrono::steady_clock::now() + FolderWait;
        while (PosixCalls.Flock(FFolder.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return; // a file system without locks: no turns
            if (std::chrono::steady_clock::now() >= Until) {
                FError = EBUSY;
                return;
            }
            const timespec Pause = {0, 10 * 1000 * 1000};
            ::nanosleep(&Pause, nullptr);
        }
    }
    // The system's code when the folder can't be asked at all, else 0.
    int Error() const { return FError; }

private:
    TDescriptor FFolder;
    int FError = 0;
};

// Whether another holds a record lock on any part of the file: a POSIX
// one (fcntl's F_SETLK) or one of an open file description. Only asked,
// none taken. A kernel without description locks is asked for the POSIX
// ones. 0 when none is held, EBUSY when one is, else the system's code: a
// file that can't be asked is refused, not taken as free.
int RecordLocked(int Fd)
{
    struct flock Asked = {};
    Asked.l_type = F_WRLCK; // in conflict with any lock of another, reading or writing
    Asked.l_whence = SEEK_SET;
    if (PosixCalls.Fcntl(Fd, F_OFD_GETLK, &Asked) != 0) {
        if (errno != EINVAL)
            return errno;
        Asked = {};
        Asked.l_type = F_WRLCK;
        Asked.l_whence = SEEK_SET;
        if (PosixCalls.Fcntl(Fd, F_GETLK, &Asked) != 0)
            return errno;
    }
    return Asked.l_type != F_UNLCK ? EBUSY : 0;
}

// Removes the name in the way, itself and not what a link leads to; called
// with the folder's lock held. A name whose file is in use is refused as
// busy, judged by the file it leads to, as Windows judges it: the name's
// own regular file, or the regular file a symbolic link leads to, that
// another holds locked (another instance writing it, or reading it as its
// speech file), with a lock of flock's kind or a record lock. That file is
// locked first and held locked until the name is gone, so another that
// comes for it meanwhile finds it held. Only a regular file is opened: the
// name is first taken as a path (which opens nothing, not even a FIFO or a
// device), and the file opened again through it only once it is known to
// be a regular one. It is opened for reading, which neither breaks
// another's lease nor tells a watcher it was written; for writing only
// where that alone can hold the lock (NFS) or the file may be written but
// not read. Error is what to refuse the name with.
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
    if (!Link && !S_ISREG(Own.st_mode))
        return UnlinkSeen(Name, Own, Error); // a FIFO, a socket, a device: never opened
    // The file to ask: the name's own, or what the link leads to.
    const TDescriptor Path(PosixCalls.Open(Name, O_PATH | O_CLOEXEC | (Link ? 0 : O_NOFOLLOW), 0));
    if (Path.Get() < 0) {
        if (Link && (errno == ENOENT || errno == ELOOP || errno == ENOTDIR))
            return UnlinkSeen(Name, Own, Error); // a link that leads nowhere
        if (!Link && errno == ENOENT)
            return true;
        Error = errno;
        return false;
    }
    struct stat Asked;
    if (PosixCalls.Fstat(Path.Get(), &Asked) != 0) {
        Error = errno;
        return false;
    }
    if (!Link && !SameFile(Asked, Own)) {
        Error = EEXIST; // the name taken again in between
        return false;
    }
    if (!S_ISREG(Asked.st_mode))
        return UnlinkSeen(Name, Own, Error); // a link to a FIFO, a device, a folder
    if (IsOpen(Asked)) {
        Error = EBUSY;
        return false;
    }
    const std::string Again = "/proc/self/fd/" + std::to_string(Path.Get());
    const auto Reopen = [&](int Access) {
        return PosixCalls.Open(Again.c_str(), Access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    };
    bool Writing = false;
    TDescriptor Fd(Reopen(O_RDONLY));
    if (Fd.Get() < 0 && (errno == EACCES || errno == EPERM)) {
        Writing = true;
        Fd.Reset(Reopen(O_WRONLY));
    }
    if (Fd.Get() < 0) {
        // A file this process may neither read nor write can't be asked;
        // it is replaced as a name. One another holds a lease on for
        // writing is in use.
        if (errno == EACCES || errno == EPERM)
            return UnlinkSeen(Name, Own, Error);
        Error = errno == EWOULDBLOCK ? EBUSY : errno;
        return false;
    }
    int Refused = TryLock(Fd.Get());
    if (Refused == EBADF && !Writing) {
        // NFS grants an exclusive lock only to a descriptor open for writing.
        const int Writable = Reopen(O_RDWR);
        if (Writable >= 0) {
            Fd.Reset(Writable);
            Refused = TryLock(Fd.Get());
        }
    }
    // Any other failure: a file system without locks shares as it can.
    if (Refused == EWOULDBLOCK) {
        Error = EBUSY;
        return false;
    }
    if (const int Held = RecordLocked(Fd.Get()); Held != 0) {
        Error = Held;
        return false;
    }
    // Held now (the lock goes with the descriptor, once the name is gone):
    // the name must still be the one asked, else it is another's.
    return UnlinkSeen(Name, Own, Error);
}

// Removes the file just made (Fd) that can't be used, by its name only
// while the name still leads to it, in a turn: another run may have
// replaced it as a name in the way, and then the name leads to that run's
// file. Where the folder's turn can't be had, it is removed without one,
// as in a folder that has no turns. 0 once it is gone or the name is
// another's, else the system's code: the file may be left.
int DropMade(const std::string& Name, int Fd, bool FolderHeld)
{
    struct stat Made;
    if (PosixCalls.Fstat(Fd, &Made) != 0)
        return errno; // can't be told from another's file
    std::optional<TFolderLock> Folder;
    if (!FolderHeld)
        Folder.emplace(Name);
    int Error = 0;
    if (UnlinkSeen(Name.c_str(), Made, Error) || Error == EEXIST)
        return 0;
    return Error;
}

// A file made anew under Name and locked, or -1 with the system's code in
// Error; Lost once the name was another's before the lock was taken.
// FolderHeld: the caller holds the folder's lock already.
int MakeNew(const std::string& Name, bool FolderHeld, int& Error, bool& Lost)
{
    Lost = false;
    const int Fd = PosixCalls.Open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Fd < 0) {
        Error = errno;
        return -1;
    }
    const auto Drop = [&](int Why) {
        // Where it can't be removed, that is what the run ends with.
        if (const int Left = DropMade(Name, Fd, FolderHeld); Left != 0)
            Why = Left;
        PosixCalls.Close(Fd);
        Error = Why;
        return -1;
    };
    // Held while it is written: no one reads a file half made. Ours, and
    // empty, where another holds it: that one may be about to replace it.
    if (!Lock(Fd, LOCK_EX, Error))
        return Drop(Error);
    // Another run may have taken the file for a name in the way before it
    // was locked here, and replaced it: then the name leads to the other's
    // file (or to none), whatever is left of this one (NFS keeps a removed
    // file that is open under a name of its own).
    std::optional<TIdentity> Identity;
    if (struct stat Made; PosixCalls.Fstat(Fd, &Made) == 0) {
        struct stat Named;
        if (PosixCalls.Lstat(Name.c_str(), &Named) != 0) {
            if (errno != ENOENT)
                return Drop(errno);
        } else if (SameFile(Named, Made)) {
            Identity = TIdentity(Made.st_dev, Made.st_ino);
        }
        if (!Identity) {
            PosixCalls.Close(Fd);
            Lost = true;
            Error = EEXIST;
            return -1;
        }
    }
    NoteOpen(Fd, Identity, Name);
    return Fd;
}

void ForgetOpen(int Fd)
{
    LetGoOfLastMade();
    const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
    if (const auto Made = MadeNames().find(Fd); Made != MadeNames().end()) {
        const std::string Again = "/proc/self/fd/" + std::to_string(Fd);
        LastMade = TMade{std::move(Made->second), OpenFiles()[Fd],
                         PosixCalls.Open(Again.c_str(), O_PATH | O_CLOEXEC, 0)};
        MadeNames().erase(Made);
    }
    OpenFiles().erase(Fd);
}

} // namespace

TOpenResult OpenRead(const String& FileName)
{
    LetGoOfLastMade();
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
    LetGoOfLastMade();
    const std::string Name = NativeName(FileName);
    // A new file under the name, never the file a name in the way leads
    // to: whatever stands there (a file, a link of either kind, a FIFO, a
    // device) is removed as a name, and the file is made in its place.
    // Neither open follows a symbolic link, so a name taken again in
    // between is refused, not followed.
    int Error = 0;
    bool Lost = false;
    if (const int Fd = MakeNew(Name, false, Error, Lost); Fd >= 0)
        return {Fd, true, 0};
    // A name another run took from the file made here is that run's.
    if (Error != EEXIST || Lost)
        return Failed(Error);
    const TFolderLock Folder(Name);
    if (Folder.Error() != 0)
        return Failed(Folder.Error());
    // A file this process has open (the speech file being read, a file
    // being written), by its own name or through a link of either kind,
    // stays as it is: refused as a file in use. A name that can't be told
    // from one is left alone too, unless it is a link that leads nowhere.
    struct stat Info;
    if (PosixCalls.Stat(Name.c_str(), &Info) != 0) {
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
            return Failed(errno);
    } else if (IsOpen(Info)) {
        return Failed(EBUSY);
    }
    if (!RemoveInTheWay(Name.c_str(), Error))
        return Failed(Error);
    if (const int Fd = MakeNew(Name, true, Error, Lost); Fd >= 0)
        return {Fd, true, 0};
    return Failed(Error);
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
    const std::string Name = NativeName(FileName);
    // Held (if it could be) until the name is removed or left.
    const std::optional<TMade> Last = [] {
        const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
        std::optional<TMade> Made = LastMade;
        if (LastMade)
            LastMade->Held = -1;
        return Made;
    }();
    const TDescriptor Held(Last ? Last->Held : -1);
    std::optional<TIdentity> Made;
    if (Last && Last->Name == Name)
        Made = Last->Identity;
    // A file made here and closed: another run may have replaced it as a
    // name in the way since, under the folder's lock; under that lock, the
    // name is removed only while it still leads to the file made here. One
    // that leads to another's file is that run's: this one has no name left.
    const TFolderLock Folder(Name);
    if (Folder.Error() != 0) {
        Error = static_cast<TError>(Folder.Error());
        return false;
    }
    if (Made) {
        struct stat Now;
        if (PosixCalls.Lstat(Name.c_str(), &Now) != 0) {
            Error = static_cast<TError>(errno);
            return false;
        }
        if (TIdentity(Now.st_dev, Now.st_ino) != *Made)
            return true;
    }
    if (PosixCalls.Unlink(Name.c_str()) == 0)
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
