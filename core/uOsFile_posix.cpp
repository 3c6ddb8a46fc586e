#include "uOsFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "uOsFileLock.h"

namespace OsFile {

static_assert(sizeof(off_t) >= sizeof(int64_t), "offsets are 64-bit: build with _FILE_OFFSET_BITS=64");

TLockCall LockCall = ::flock;

namespace {

// File names are UTF-8 on the systems this half serves.
std::string NativeName(const String& FileName) { return StringToUtf8(FileName); }

TOpenResult Failed(int Error) { return {-1, false, static_cast<TError>(Error)}; }

// The share modes that Windows keeps for us, kept here with advisory locks
// on the file itself (so a hard link or a symbolic link is the same file): a
// reader holds a shared lock, a creator an exclusive one. A file in use the
// other way round is refused with "Device or resource busy".
bool Lock(int Fd, int How, int& Error)
{
    int Result;
    do {
        Result = LockCall(Fd, How | LOCK_NB);
    } while (Result != 0 && errno == EINTR);
    if (Result == 0 || errno != EWOULDBLOCK)
        return true; // a filesystem without locks shares as it can
    Error = EBUSY;
    return false;
}

// The locks don't always hold: NFS grants a second descriptor of the same
// process the exclusive lock, and some file systems have no locks at all.
// So the files this process is reading are also known by identity, and a
// create that lands on one of them is refused before it can empty it.
using TIdentity = std::pair<dev_t, ino_t>;

std::mutex ReadersGuard;
std::map<int, TIdentity>& Readers()
{
    static std::map<int, TIdentity> Files; // by descriptor
    return Files;
}

void NoteReader(int Fd, const struct stat& Info)
{
    const std::lock_guard<std::mutex> Hold(ReadersGuard);
    Readers()[Fd] = {Info.st_dev, Info.st_ino};
}

bool IsBeingRead(const struct stat& Info)
{
    const std::lock_guard<std::mutex> Hold(ReadersGuard);
    for (const auto& [Fd, Identity] : Readers())
        if (Identity == TIdentity(Info.st_dev, Info.st_ino))
            return true;
    return false;
}

void ForgetReader(int Fd)
{
    const std::lock_guard<std::mutex> Hold(ReadersGuard);
    Readers().erase(Fd);
}

} // namespace

TOpenResult OpenRead(const String& FileName)
{
    const int Fd = ::open(NativeName(FileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return Failed(errno);
    // A folder opens for reading here but holds no bytes to read; refuse it
    // as any other system does.
    struct stat Info;
    if (::fstat(Fd, &Info) != 0) {
        const int Error = errno;
        ::close(Fd);
        return Failed(Error);
    }
    if (S_ISDIR(Info.st_mode)) {
        ::close(Fd);
        return Failed(EISDIR);
    }
    int Error = 0;
    if (!Lock(Fd, LOCK_SH, Error)) {
        ::close(Fd);
        return Failed(Error);
    }
    NoteReader(Fd, Info);
    return {Fd, true, 0};
}

TOpenResult Create(const String& FileName)
{
    const std::string Name = NativeName(FileName);
    // The common case, a name not yet taken, needs no truncation: emptying a
    // file costs far more than creating one.
    int Fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool Fresh = Fd >= 0;
    if (!Fresh && errno == EEXIST)
        Fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (Fd < 0)
        return Failed(errno);
    // Truncate only once the lock is ours, so a file that is being read
    // (the speech file itself, under another name or a link) or written by
    // someone else is left exactly as it is.
    int Error = 0;
    if (!Lock(Fd, LOCK_EX, Error)) {
        ::close(Fd);
        return Failed(Error);
    }
    if (Fresh)
        return {Fd, true, 0}; // new, so no one's file: nothing to empty
    struct stat Info;
    if (::fstat(Fd, &Info) != 0) {
        Error = errno;
        ::close(Fd);
        return Failed(Error);
    }
    if (IsBeingRead(Info)) {
        ::close(Fd);
        return Failed(EBUSY);
    }
    // Only a regular file has a length to cut; a device is written as it is.
    if (S_ISREG(Info.st_mode) && Info.st_size > 0 && ::ftruncate(Fd, 0) != 0) {
        Error = errno;
        ::close(Fd);
        return Failed(Error);
    }
    return {Fd, true, 0};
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
    ForgetReader(Handle);
    // Linux releases the descriptor even when close fails (EINTR too), so
    // it is never asked again.
    return ::close(Handle) == 0;
}

bool Remove(const String& FileName) { return ::unlink(NativeName(FileName).c_str()) == 0; }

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
