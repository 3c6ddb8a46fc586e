#include "uOsFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
    ::fstatfs,
};

std::chrono::milliseconds FolderWait = std::chrono::seconds(5);

namespace {

// A name is bytes here: UTF-8 where it is text, and any byte that isn't
// given back as it came (Utf8ToString carries it as a lone surrogate).
std::string NativeName(const String& FileName) { return StringToBytes(FileName); }

TOpenResult Failed(int Error) { return {-1, false, static_cast<TError>(Error)}; }

// Our own code, beyond the system's: the file a link in the way leads to,
// which can't be opened safely without /proc (see Reopen).
constexpr int NotAskedWithoutProc = 0x10000;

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

// The files this process has open, for reading or writing, known by
// identity: a create never replaces one of them, whatever name or link it
// is reached by. The locks guard against other processes, but they don't
// always hold (NFS grants a second descriptor of the same process the
// exclusive lock, and some file systems have no locks at all).
using TIdentity = std::pair<dev_t, ino_t>;

std::mutex OpenFilesGuard;
// A file open here, by descriptor; the identity of one the system wouldn't
// tell, or that was never asked (a file made in the run's turn), is asked
// when a create finds a name taken. Made: the name of a file made here
// (else empty), which, with the last one closed and its identity, is kept:
// a file that couldn't be finished is removed after its close, and by then
// another run may have taken its name.
struct TOpenFile {
    int Fd;
    std::optional<TIdentity> Identity;
    std::string Made;
};
// A run has two or three open at a time: a list that keeps its room costs
// no allocation a file.
std::vector<TOpenFile>& OpenFiles()
{
    static std::vector<TOpenFile> Files;
    return Files;
}

std::vector<TOpenFile>::iterator FindOpen(int Fd)
{
    return std::find_if(OpenFiles().begin(), OpenFiles().end(), [Fd](const TOpenFile& File) { return File.Fd == Fd; });
}

// The last file made and closed is held by a path (O_PATH, which holds no
// lock and changes nothing others see) from its close to the file layer's
// next call, where it was made outside a turn that every run sees: a file
// closed and removed from its name may give its inode number to the next
// file made, and then only a file still held is known by its identity.
struct TMade {
    std::string Name;
    std::optional<TIdentity> Identity;
    int Held = -1;
};
std::optional<TMade> LastMade;

// The hold on the last file made (-1 for none), taken from it: the
// caller's to close now.
int TakeHold()
{
    const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
    return LastMade ? std::exchange(LastMade->Held, -1) : -1;
}

// The last file made no longer held, but known.
void LetGoOfLastMade()
{
    if (const int Held = TakeHold(); Held >= 0)
        PosixCalls.Close(Held);
}

void NoteOpen(int Fd, std::optional<TIdentity> Identity, const std::string& Made = {})
{
    const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
    if (const auto Known = FindOpen(Fd); Known != OpenFiles().end())
        *Known = TOpenFile{Fd, Identity, Made};
    else
        OpenFiles().push_back(TOpenFile{Fd, Identity, Made});
}

bool IsOpen(const struct stat& Info)
{
    const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
    for (TOpenFile& File : OpenFiles()) {
        if (!File.Identity) {
            struct stat Open;
            // One that can't be told may be this one.
            if (PosixCalls.Fstat(File.Fd, &Open) != 0)
                return true;
            File.Identity = TIdentity(Open.st_dev, Open.st_ino);
        }
        if (*File.Identity == TIdentity(Info.st_dev, Info.st_ino))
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

// The folder that holds the file Name, as its name is written there.
std::string_view FolderOf(std::string_view Name)
{
    const size_t Slash = Name.rfind('/');
    return Slash == std::string_view::npos ? "." : Slash == 0 ? "/" : Name.substr(0, Slash);
}

// One try at the lock of the folder open in Held: true once it is held, or
// where the file system keeps no locks on folders (no turns there, Held
// closed); false while another holds it.
bool TryTurn(TDescriptor& Held)
{
    const int Error = TryLock(Held.Get());
    if (Error == EWOULDBLOCK)
        return false;
    if (Error != 0)
        Held.Reset(-1); // a file system without locks: no turns
    return true;
}

// Takes the folder's lock into Held: 0 once it is held, or where the file
// system keeps no locks on folders (no turns there, Held closed); else the
// system's code, EBUSY for one another holds past Wait, which a name in the
// way is refused with. Waited for: another holds it for a few calls, or to
// the end of its run. A folder that can't be opened for reading (one the
// user may only write into) takes no lock of any kind.
int TakeTurn(const std::string& Folder, TDescriptor& Held, std::chrono::milliseconds Wait = FolderWait)
{
    Held.Reset(PosixCalls.Open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (Held.Get() < 0)
        return errno;
    const auto Until = std::chrono::steady_clock::now() + Wait;
    while (!TryTurn(Held)) {
        if (std::chrono::steady_clock::now() >= Until) {
            Held.Reset(-1);
            return EBUSY;
        }
        const timespec Pause = {0, 10 * 1000 * 1000};
        ::nanosleep(&Pause, nullptr);
    }
    return 0;
}

// The folder a run writes into, held from its start to its end: its names
// are made in the run's one turn. Where that turn is seen by every run that
// may write there (a file system of this machine's own), no other run can
// have come between a name's create and its lock, or between a file's close
// and its removal, so a file made there is neither looked at again nor held
// after its close. On NFS the lock is this machine's only (Linux keeps a
// folder's flock on the client), so there each file is looked at as one
// made outside a turn.
struct TRunFolder {
    bool Running = false;
    std::string Name;
    TDescriptor Held;
    int Refusal = 0;         // where no turn was had: what a name in the way is refused with
    bool Everywhere = false; // the turn is seen by runs on other machines too
};
TRunFolder RunFolder;

// The run's folder, where Name is made in it.
const TRunFolder* RunFolderOf(const std::string& Name)
{
    return RunFolder.Running && RunFolder.Name == FolderOf(Name) ? &RunFolder : nullptr;
}

// Whether Name is made in the run's turn, seen by every run that may come
// for it.
bool InTurnSeenByAll(const std::string& Name)
{
    const TRunFolder* Run = RunFolderOf(Name);
    return Run && Run->Held.Get() >= 0 && Run->Everywhere;
}

// A file system whose folder locks every process that may write into the
// folder sees: one of this machine's own.
bool LocksSeenByAll(int Folder)
{
    struct statfs Info;
    if (PosixCalls.Fstatfs(Folder, &Info) != 0)
        return false; // can't be told: looked at as shared
    switch (static_cast<unsigned long>(Info.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The lock on the folder that holds Name, for as long as this lives. Every
// run of this program replaces a name in the way only while it holds it,
// so two runs writing into one folder take turns at looking, asking,
// removing and creating, and neither removes a file the other has made.
// Within a run into that folder, the run's own turn. A file system without
// locks is used without it; a folder that can't be opened for reading (one
// the user may only write into), or one another holds longer than
// FolderWait, is refused: the window waits for it, and a program holding
// it, or a run stopped in its turn, would keep it waiting for good.
class TFolderLock {
public:
    explicit TFolderLock(const std::string& Name)
    {
        if (const TRunFolder* Run = RunFolderOf(Name))
            FError = Run->Held.Get() >= 0 ? 0 : Run->Refusal;
        else
            FError = TakeTurn(std::string(FolderOf(Name)), FFolder);
    }
    // The system's code when no turn can be had at the folder, else 0.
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
    for (const int Command : {F_OFD_GETLK, F_GETLK}) {
        struct flock Asked = {};
        Asked.l_type = F_WRLCK; // in conflict with any lock of another, reading or writing
        Asked.l_whence = SEEK_SET;
        if (PosixCalls.Fcntl(Fd, Command, &Asked) == 0)
            return Asked.l_type != F_UNLCK ? EBUSY : 0;
        if (errno != EINVAL || Command == F_GETLK)
            return errno;
    }
    return EINVAL;
}

// The regular file Asked that Path (a descriptor taken as a path) leads to,
// opened for Access, or -1 with the code in errno. Through /proc/self/fd,
// which opens that very file whatever the name has turned into. Without
// /proc (a chroot, a container that has none) a name's own file is opened
// by the name, just seen to be that regular file, without following a link,
// and checked to be it still once open: a name turned into something else
// meanwhile is refused as taken again (EEXIST). A device can't be put there
// but by root (a link can't lead one there: O_NOFOLLOW); a FIFO put there
// in that instant, by one who may write into the folder, is opened without
// waiting, for reading, and closed at once. The file a link leads to is not
// opened without /proc: anyone who may write into the folder can turn the
// link to a device in between, and there the open itself may act; that
// name is refused as one that can't be asked (NotAskedWithoutProc).
int Reopen(int Path, const char* Name, bool Link, const struct stat& Asked, int Access)
{
    const int Flags = Access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int Fd = PosixCalls.Open(("/proc/self/fd/" + std::to_string(Path)).c_str(), Flags, 0);
    if (Fd >= 0 || errno != ENOENT)
        return Fd;
    if (Link) {
        errno = NotAskedWithoutProc;
        return -1;
    }
    const int ByName = PosixCalls.Open(Name, Flags | O_NOFOLLOW, 0);
    if (ByName < 0) {
        if (errno == ENOENT || errno == ELOOP)
            errno = EEXIST; // the name gone, or turned into a link, in between
        return -1;
    }
    struct stat Opened;
    const bool Told = PosixCalls.Fstat(ByName, &Opened) == 0;
    const int Why = !Told ? errno : SameFile(Opened, Asked) ? 0 : EEXIST;
    if (Why == 0)
        return ByName;
    PosixCalls.Close(ByName);
    errno = Why;
    return -1;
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
// be a regular one (see Reopen). It is opened for reading, which neither
// breaks another's lease nor tells a watcher it was written; for writing
// only where that alone can hold the lock (NFS) or the file may be written
// but not read. Error is what to refuse the name with.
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
    const auto Again = [&](int Access) { return Reopen(Path.Get(), Name, Link, Asked, Access); };
    bool Writing = false;
    TDescriptor Fd(Again(O_RDONLY));
    if (Fd.Get() < 0 && (errno == EACCES || errno == EPERM)) {
        Writing = true;
        Fd.Reset(Again(O_WRONLY));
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
        const int Writable = Again(O_RDWR);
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
// FolderHeld: the caller holds the folder's lock already. Seen: made in a
// turn every run sees, so no other run came between the create and the lock.
int MakeNew(const std::string& Name, bool FolderHeld, bool Seen, int& Error, bool& Lost)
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
    if (struct stat Made; !Seen && PosixCalls.Fstat(Fd, &Made) == 0) {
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

// The file made under Name (still open), held by its name as a path, or
// -1 where the name no longer leads to it (or the system won't say).
int HoldByName(const std::string& Name, const std::optional<TIdentity>& Identity)
{
    if (!Identity)
        return -1;
    const int Held = PosixCalls.Open(Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
    if (Held < 0)
        return -1;
    struct stat Info;
    if (PosixCalls.Fstat(Held, &Info) == 0 && TIdentity(Info.st_dev, Info.st_ino) == *Identity)
        return Held;
    PosixCalls.Close(Held);
    return -1;
}

void ForgetOpen(int Fd)
{
    LetGoOfLastMade();
    std::optional<TMade> Made;
    {
        const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
        if (const auto File = FindOpen(Fd); File != OpenFiles().end()) {
            if (!File->Made.empty())
                Made = TMade{std::move(File->Made), File->Identity};
            OpenFiles().erase(File);
        }
    }
    if (Made && !InTurnSeenByAll(Made->Name))
        Made->Held = HoldByName(Made->Name, Made->Identity);
    const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
    LastMade = std::move(Made);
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
    const TRunFolder* Run = RunFolderOf(Name);
    // In the run's turn: its own lock stands for the folder's.
    const bool Turned = Run && Run->Held.Get() >= 0;
    const bool Seen = InTurnSeenByAll(Name);
    // A new file under the name, never the file a name in the way leads
    // to: whatever stands there (a file, a link of either kind, a FIFO, a
    // device) is removed as a name, and the file is made in its place.
    // Neither open follows a symbolic link, so a name taken again in
    // between is refused, not followed.
    int Error = 0;
    bool Lost = false;
    if (const int Fd = MakeNew(Name, Turned, Seen, Error, Lost); Fd >= 0)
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
    if (const int Fd = MakeNew(Name, true, Seen, Error, Lost); Fd >= 0)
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
    const TDescriptor Held(TakeHold());
    std::optional<TMade> Last;
    {
        const std::lock_guard<std::mutex> Hold(OpenFilesGuard);
        Last = LastMade;
    }
    // A file made here and closed: another run may have replaced it as a
    // name in the way since, under the folder's lock; under that lock, the
    // name is removed only while it still leads to the file made here. One
    // that leads to another's file is that run's: this one has no name left.
    // A folder that can't be read has no turns: the name is removed without.
    // Made in a turn every run sees, it is known by its name alone (no other
    // run can have come for it), and is still asked what it is.
    const TFolderLock Folder(Name);
    if (const int Refused = Folder.Error(); Refused != 0 && Refused != EACCES && Refused != EPERM) {
        Error = static_cast<TError>(Refused);
        return false;
    }
    if (Last && Last->Name == Name) {
        struct stat Now;
        if (PosixCalls.Lstat(Name.c_str(), &Now) != 0) {
            Error = static_cast<TError>(errno);
            return false;
        }
        if (Last->Identity && TIdentity(Now.st_dev, Now.st_ino) != *Last->Identity)
            return true;
    }
    if (PosixCalls.Unlink(Name.c_str()) == 0)
        return true;
    Error = static_cast<TError>(errno);
    return false;
}

namespace {

// The folder's name as the run's names are looked up by, or none where
// the hold in place is for that folder already.
std::optional<std::string> FolderToHold(const String& Folder)
{
    std::string Name(FolderOf(NativeName(Folder)));
    if (RunFolder.Running && RunFolder.Name == Name)
        return std::nullopt;
    LetGoOfFolder();
    return Name;
}

// The run's hold on Name, its lock (or none) taken into RunFolder.Held.
void BeginHold(std::string Name, int Refusal)
{
    RunFolder.Running = true;
    RunFolder.Name = std::move(Name);
    RunFolder.Refusal = Refusal;
    RunFolder.Everywhere = RunFolder.Held.Get() >= 0 && LocksSeenByAll(RunFolder.Held.Get());
}

} // namespace

void HoldFolder(const String& Folder)
{
    if (std::optional<std::string> Name = FolderToHold(Folder)) {
        const int Refusal = TakeTurn(*Name, RunFolder.Held);
        BeginHold(std::move(*Name), Refusal);
    }
}

bool TryHoldFolder(const String& Folder, bool Last)
{
    std::optional<std::string> Name = FolderToHold(Folder);
    if (!Name)
        return true;
    // One try: a folder another holds is asked again later, until the
    // caller's wait is over.
    const int Refusal = TakeTurn(*Name, RunFolder.Held, std::chrono::milliseconds(0));
    if (Refusal == EBUSY && !Last)
        return false;
    BeginHold(std::move(*Name), Refusal);
    return true;
}

void LetGoOfFolder()
{
    LetGoOfLastMade();
    RunFolder.Running = false;
    RunFolder.Held.Reset(-1);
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
    if (Error == NotAskedWithoutProc)
        return u"The file the link leads to can't be asked without /proc";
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
