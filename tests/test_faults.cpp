// Faults from outside: sources that are missing, unreadable, folders or cut
// short anywhere; outputs that can't be made; a disk that fills up in the
// middle of an entry. After each the run ends the way the log or the error
// says, files written before are intact, no file claims more than it holds,
// the source is closed again, and the next run on a good file succeeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <linux/capability.h>
#include <linux/magic.h>

#include "TLineExtractor.h"
#include "TSouBuilder.h"
#include "HonestWaveFiles.h"
#include "TTempDir.h"
#include "uExceptions.h"
#include "uFileStream.h"
#include "uOsFile.h"
#include "uOsFilePosix.h"

namespace fs = std::filesystem;

namespace {


// The system calls the file layer makes, as they were, once this ends: a
// test that stands in for some of them leaves the next test the real ones.
struct TRestorePosixCalls {
    OsFile::TPosixCalls Saved = OsFile::PosixCalls;
    ~TRestorePosixCalls() { OsFile::PosixCalls = Saved; }
};

// How many of this process's descriptors are open on File.
int OpenDescriptorsOn(const fs::path& File)
{
    int Count = 0;
    std::error_code Ignored;
    for (const auto& Fd : fs::directory_iterator("/proc/self/fd", Ignored))
        if (fs::read_symlink(Fd.path(), Ignored) == File)
            ++Count;
    return Count;
}

// This process (a child forked for it) without root's power to read and
// search whatever it likes; false where it can't be given up. Only calls
// that are safe after a fork.
bool WithoutPowerToReadEverything()
{
    if (::geteuid() != 0)
        return true;
    __user_cap_header_struct Header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct Caps[2] = {};
    if (::syscall(SYS_capget, &Header, Caps) != 0)
        return false;
    for (const int Cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        Caps[Cap / 32].effective &= ~(1u << (Cap % 32));
    return ::syscall(SYS_capset, &Header, Caps) == 0;
}

// This process in a mount namespace of its own while this lives: what it
// mounts meanwhile is its own, and goes with it. Back in its namespace and
// folder at the end.
class TOwnMounts {
public:
    TOwnMounts()
    {
        FBack = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        FCwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        FOwn = FBack >= 0 && FCwd >= 0 && ::unshare(CLONE_NEWNS) == 0;
    }
    ~TOwnMounts()
    {
        if (FOwn && ::setns(FBack, CLONE_NEWNS) == 0)
            (void)!::fchdir(FCwd);
        for (const int Fd : {FBack, FCwd})
            if (Fd >= 0)
                ::close(Fd);
    }
    TOwnMounts(const TOwnMounts&) = delete;
    TOwnMounts& operator=(const TOwnMounts&) = delete;
    // An empty tmpfs over Where; false where none can be mounted here. The
    // mount it goes on is made private first (the nearest one that holds
    // Where: in a chroot / may be none), so nothing reaches another
    // namespace.
    bool Mount(const fs::path& Where) const
    {
        if (!FOwn)
            return false;
        for (fs::path On = Where; ::mount(nullptr, On.c_str(), nullptr, MS_PRIVATE, nullptr) != 0; On = On.parent_path())
            if (errno != EINVAL || On == On.root_path())
                return false;
        return ::mount("tmpfs", Where.c_str(), "tmpfs", 0, "size=16m") == 0;
    }

private:
    int FBack = -1, FCwd = -1;
    bool FOwn = false;
};

class Faults : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(Out);
        TSouBuilder Good;
        Good.Add({.Samples = Ramp(10)});
        GoodBytes = Good.Bytes();
    }

    // A speech file of two entries, of 10 and 20 samples, at Where; its bytes.
    static std::vector<uint8_t> WriteTwoEntries(const fs::path& Where)
    {
        TSouBuilder Sou;
        Sou.Add({.Samples = Ramp(10)});
        Sou.Add({.Samples = Ramp(20)});
        WriteBytes(Where, Sou.Bytes());
        return Sou.Bytes();
    }

    // Every WAVE file in Out has a header that counts exactly what follows.
    void ExpectHonestFiles() { ExpectHonestWaveFiles(Out); }

    // The source is closed, and a good file runs through afterwards.
    void ExpectRecovered(const fs::path& Source)
    {
        EXPECT_TRUE(Extractor.ReaderReleased());
        EXPECT_EQ(OpenDescriptorsOn(Source), 0);
        const fs::path Good = Dir / "good.sou";
        WriteBytes(Good, GoodBytes);
        const fs::path Fresh = Dir / "fresh";
        fs::create_directory(Fresh);
        EXPECT_EQ(Extractor.Run(ToString(Good), ToString(Fresh)), std::vector<String>{u"All done! 1 files dumped"});
    }

    TTempDir Dir;
    fs::path Out = Dir / "out";
    std::vector<uint8_t> GoodBytes;
    TLineExtractor Extractor;
};

TEST_F(Faults, SourceThatCannotBeOpened)
{
    const fs::path Folder = Dir / "a folder.sou";
    fs::create_directory(Folder);
    struct {
        const char* Name;
        fs::path Source;
        std::string Reason;
    } const Cases[] = {
        {"missing", Dir / "missing.sou", MissingFileReason()},
        {"a folder", Folder, FolderInTheWayReason()},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const size_t Before = Extractor.Lines().size();
        try {
            Extractor.Run(ToString(Case.Source), ToString(Out));
            ADD_FAILURE() << "no error";
        } catch (const EFOpenError& Error) {
            EXPECT_EQ(StringToUtf8(Error.Message()),
                      "Cannot open file \"" + Case.Source.string() + "\". " + Case.Reason);
        }
        EXPECT_EQ(Extractor.Lines().size(), Before) << "nothing logged";
        ExpectRecovered(Case.Source);
    }
}

TEST_F(Faults, SourceWithoutReadPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const fs::path Source = Dir / "locked.sou";
    WriteBytes(Source, GoodBytes);
    fs::permissions(Source, fs::perms::none);
    EXPECT_THROW(Extractor.Run(ToString(Source), ToString(Out)), EFOpenError);
    ExpectRecovered(Source);
}

TEST_F(Faults, OutputFolderThatTakesNoFiles)
{
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, GoodBytes);
    const fs::path Locked = Dir / "locked";
    fs::create_directory(Locked);
    fs::permissions(Locked, fs::perms::owner_read | fs::perms::owner_exec);
    const bool Enforced = ::access(Locked.c_str(), W_OK) != 0; // not for root
    struct {
        const char* Name;
        fs::path Folder;
        bool Run;
    } const Cases[] = {{"missing", Dir / "nowhere", true}, {"read-only", Locked, Enforced}};
    for (const auto& Case : Cases) {
        if (!Case.Run)
            continue;
        SCOPED_TRACE(Case.Name);
        EXPECT_THROW(Extractor.Run(ToString(Source), ToString(Case.Folder)), EFCreateError);
        ExpectRecovered(Source);
    }
}

// Locks that don't hold: what NFS gives a second descriptor of one process,
// or a file system without locks.
int LockNotSupported(int, int)
{
    errno = ENOLCK;
    return -1;
}

// The speech file standing in the output folder as 2.wav: by its own name,
// as a hard link or as a symbolic link. Creating 2.wav must fail and leave
// the speech file exactly as it was, with the locks at work and with locks
// that never hold, where only the files' identities tell.
TEST_F(Faults, AnOutputFileThatIsTheSpeechFileIsNeverWritten)
{
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    Sou.Add({.Samples = Ramp(20)});
    const std::vector<uint8_t> Bytes = Sou.Bytes();
    const fs::path Target = Out / "2.wav";
    const fs::path Elsewhere = Dir / "monster.sou";
    struct {
        const char* Name;
        fs::path Source; // what the run is given
        void (*Place)(const fs::path& Elsewhere, const fs::path& Target);
    } const Cases[] = {
        {"same name", Target, [](const fs::path&, const fs::path&) {}},
        {"hard link", Elsewhere, [](const fs::path& From, const fs::path& To) { fs::create_hard_link(From, To); }},
        {"symbolic link", Elsewhere,
         [](const fs::path& From, const fs::path& To) { fs::create_symlink(From, To); }},
    };
    struct {
        const char* Name;
        int (*Call)(int, int);
    } const Locks[] = {{"locks", OsFile::PosixCalls.Flock}, {"locks that never hold", LockNotSupported}};
    const TRestorePosixCalls Restore;
    for (const auto& Lock : Locks) {
        SCOPED_TRACE(Lock.Name);
        OsFile::PosixCalls.Flock = Lock.Call;
        for (const auto& Case : Cases) {
            SCOPED_TRACE(Case.Name);
            fs::remove_all(Out);
            fs::create_directory(Out);
            fs::remove(Elsewhere);
            WriteBytes(Case.Source == Target ? Target : Elsewhere, Bytes);
            Case.Place(Elsewhere, Target);

            TLineExtractor Run;
            try {
                Run.Run(ToString(Case.Source), ToString(Out));
                ADD_FAILURE() << "the run wrote over its own speech file";
            } catch (const EFCreateError& Error) {
                EXPECT_EQ(StringToUtf8(Error.Message()),
                          "Cannot create file \"" + Target.string() + "\". Device or resource busy");
            }
            EXPECT_TRUE(Run.Lines().empty()) << "no closing line";
            EXPECT_EQ(ReadBytes(Case.Source), Bytes) << "the speech file is as it was";
            EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 44u + 10u) << "the file before is intact";
            EXPECT_TRUE(Run.ReaderReleased());
            EXPECT_EQ(OpenDescriptorsOn(Case.Source), 0);
        }
    }
    // Once the reader is gone, the identity is forgotten with it.
    OsFile::PosixCalls.Flock = LockNotSupported;
    WriteBytes(Elsewhere, Bytes);
    EXPECT_NO_THROW(TFileStream(ToString(Target), TFileMode::fmCreate));
}

// Whatever stands in the output folder as 2.wav is replaced as a name:
// the run's data never goes where a link leads, and nothing outside the
// folder changes or appears. A FIFO, a socket or a device in the way is
// replaced too, and the run goes on to its end.
TEST_F(Faults, WhatStandsUnderAnOutputNameIsReplacedNeverWrittenThrough)
{
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    Sou.Add({.Samples = Ramp(20)});
    Sou.Add({.Samples = Ramp(30)});
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, Sou.Bytes());
    const fs::path Outside = Dir / "outside";
    const std::vector<uint8_t> Precious = {'k', 'e', 'e', 'p'};
    struct {
        const char* Name;
        bool (*Place)(const fs::path& Outside, const fs::path& Target); // false: can't be made here
    } const Cases[] = {
        {"a symbolic link to a file outside", [](const fs::path& O, const fs::path& T) {
             fs::create_symlink(O / "file", T);
             return true;
         }},
        {"a symbolic link that leads nowhere", [](const fs::path& O, const fs::path& T) {
             fs::create_symlink(O / "new", T);
             return true;
         }},
        {"a hard link to a file outside", [](const fs::path& O, const fs::path& T) {
             fs::create_hard_link(O / "file", T);
             return true;
         }},
        {"a FIFO", [](const fs::path&, const fs::path& T) { return ::mkfifo(T.c_str(), 0600) == 0; }},
        {"a socket", [](const fs::path&, const fs::path& T) {
             const int Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un Address{};
             Address.sun_family = AF_UNIX;
             if (Socket < 0 || T.string().size() >= sizeof Address.sun_path)
                 return false;
             std::copy_n(T.c_str(), T.string().size() + 1, Address.sun_path);
             const bool Bound = ::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
             ::close(Socket);
             return Bound;
         }},
        // Only root may make a device node.
        {"a device", [](const fs::path&, const fs::path& T) {
             return ::mknod(T.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        fs::remove_all(Out);
        fs::remove_all(Outside);
        fs::create_directory(Out);
        fs::create_directory(Outside);
        WriteBytes(Outside / "file", Precious);
        if (!Case.Place(Outside, Out / "2.wav")) {
            std::printf("not tried here: %s\n", Case.Name);
            continue;
        }
        EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)), std::vector<String>{u"All done! 3 files dumped"});
        EXPECT_EQ(ReadBytes(Outside / "file"), Precious) << "the file outside is as it was";
        EXPECT_EQ(std::distance(fs::directory_iterator(Outside), fs::directory_iterator()), 1)
            << "nothing appeared outside";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Out / "2.wav")));
        EXPECT_EQ(fs::hard_link_count(Out / "2.wav"), 1u);
        EXPECT_EQ(ReadBytes(Out / "2.wav").size(), 44u + 20u);
        ExpectHonestFiles();
    }
}

// How another process holds a file: opened so, then held by Take; Tell,
// where given, answers what the holder sees of it meanwhile.
struct THold {
    int Access;
    bool (*Take)(int Fd);
    char (*Tell)(int Fd) = nullptr;
};
// As a second instance holds the WAVE file it writes.
const THold ByFlock = {O_RDWR, [](int Fd) { return ::flock(Fd, LOCK_EX) == 0; }};

// Another process holds a file for as long as this lives.
class THeldElsewhere {
public:
    explicit THeldElsewhere(const fs::path& File, const THold& How = ByFlock)
    {
        int Ready[2], Release[2];
        if (::pipe(Ready) != 0 || ::pipe(Release) != 0)
            return;
        FChild = ::fork();
        if (FChild == 0) {
            // Only calls that are safe after a fork.
            ::close(Ready[0]);
            ::close(Release[1]);
            const int Fd = ::open(File.c_str(), How.Access | O_CLOEXEC);
            const char Held = Fd >= 0 && How.Take(Fd) ? 'y' : 'n';
            (void)!::write(Ready[1], &Held, 1);
            char Asked;
            while (::read(Release[0], &Asked, 1) == 1) {
                const char Told = How.Tell ? How.Tell(Fd) : '?';
                (void)!::write(Ready[1], &Told, 1);
            }
            ::_exit(0);
        }
        ::close(Ready[1]);
        ::close(Release[0]);
        FRelease = Release[1];
        FTold = Ready[0];
        char Held = 'n';
        FHeld = ::read(FTold, &Held, 1) == 1 && Held == 'y';
    }
    ~THeldElsewhere()
    {
        if (FRelease >= 0)
            ::close(FRelease);
        if (FChild > 0)
            ::waitpid(FChild, nullptr, 0);
        if (FTold >= 0)
            ::close(FTold);
    }
    THeldElsewhere(const THeldElsewhere&) = delete;
    THeldElsewhere& operator=(const THeldElsewhere&) = delete;
    bool Held() const { return FHeld; }
    // The holder's answer, by its Tell.
    char Told() const
    {
        char Answer = 0;
        if (::write(FRelease, "?", 1) != 1 || ::read(FTold, &Answer, 1) != 1)
            return 0;
        return Answer;
    }

private:
    pid_t FChild = -1;
    int FRelease = -1, FTold = -1;
    bool FHeld = false;
};

// A name whose file another process holds locked is refused as busy, and
// the holder's file keeps its name: the name's own file, or the file a
// link leads to, as Windows refuses a link whose file is in use.
TEST_F(Faults, ANameWhoseFileAnotherProcessHoldsIsRefusedAsBusy)
{
    const fs::path Source = Dir / "monster.sou";
    WriteTwoEntries(Source);
    const fs::path Target = Out / "2.wav", Elsewhere = Dir / "held.wav";
    const std::vector<uint8_t> Holders = {'h', 'e', 'l', 'd'};

    struct TRow {
        const char* Name;
        fs::path Held;
        bool Link;
    } const Rows[] = {{"the name's own file", Target, false}, {"a file a link leads to", Elsewhere, true}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        fs::remove_all(Out);
        fs::create_directory(Out);
        WriteBytes(Row.Held, Holders);
        if (Row.Link)
            fs::create_symlink(Elsewhere, Target);
        const THeldElsewhere Holder(Row.Held);
        ASSERT_TRUE(Holder.Held());
        try {
            Extractor.Run(ToString(Source), ToString(Out));
            ADD_FAILURE() << "replaced a name whose file another process holds";
        } catch (const EFCreateError& Error) {
            EXPECT_EQ(StringToUtf8(Error.Message()),
                      "Cannot create file \"" + Target.string() + "\". Device or resource busy");
        }
        EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 44u + 10u) << "the file before is intact";
        EXPECT_EQ(fs::is_symlink(Target), Row.Link) << "the name is left as it was";
        EXPECT_EQ(ReadBytes(Row.Held), Holders) << "the holder's file keeps its name and its bytes";
    }
    // Once the holder lets go, the name is replaced.
    EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)), std::vector<String>{u"All done! 2 files dumped"});
}

// Which holds Linux counts as a file in use: every kind of lock it keeps,
// on the whole file or a part of it, and nothing else. A name whose file
// is locked by another process is refused as busy, its own file or the one
// a link leads to; one whose file another merely has open is replaced, and
// the other keeps the old file, nameless.
TEST_F(Faults, EachKindOfLockAnotherProcessHoldsMakesItsFileInUse)
{
    const fs::path Source = Dir / "monster.sou";
    WriteTwoEntries(Source);
    const fs::path Target = Out / "2.wav", Elsewhere = Dir / "held.wav";
    const std::vector<uint8_t> Holders = {'h', 'e', 'l', 'd'};
    // A record lock on the file from its second byte for two, or on all of it.
    static const auto RecordLock = [](int Fd, int Command, short Type, bool Part) {
        struct flock Lock = {};
        Lock.l_type = Type;
        Lock.l_whence = SEEK_SET;
        Lock.l_start = Part ? 1 : 0;
        Lock.l_len = Part ? 2 : 0;
        return ::fcntl(Fd, Command, &Lock) == 0;
    };
    struct TKind {
        const char* Name;
        THold How;
        bool InUse;
    } const Kinds[] = {
        {"flock, exclusive", ByFlock, true},
        {"flock, shared", {O_RDWR, [](int Fd) { return ::flock(Fd, LOCK_SH) == 0; }}, true},
        {"a POSIX record lock for writing, on the whole file",
         {O_RDWR, [](int Fd) { return RecordLock(Fd, F_SETLK, F_WRLCK, false); }}, true},
        {"a POSIX record lock for reading, on a part",
         {O_RDWR, [](int Fd) { return RecordLock(Fd, F_SETLK, F_RDLCK, true); }}, true},
        {"an open file description lock for writing, on the whole file",
         {O_RDWR, [](int Fd) { return RecordLock(Fd, F_OFD_SETLK, F_WRLCK, false); }}, true},
        {"an open file description lock for reading, on a part",
         {O_RDWR, [](int Fd) { return RecordLock(Fd, F_OFD_SETLK, F_RDLCK, true); }}, true},
        {"open, without a lock", {O_RDWR, [](int) { return true; }}, false},
    };
    for (const TKind& Kind : Kinds) {
        for (const bool Link : {false, true}) {
            SCOPED_TRACE(std::string(Kind.Name) + (Link ? ", a link's file" : ", the name's own file"));
            fs::remove_all(Out);
            fs::create_directory(Out);
            const fs::path Held = Link ? Elsewhere : Target;
            WriteBytes(Held, Holders);
            if (Link)
                fs::create_symlink(Elsewhere, Target);
            const THeldElsewhere Holder(Held, Kind.How);
            ASSERT_TRUE(Holder.Held());
            if (Kind.InUse) {
                try {
                    Extractor.Run(ToString(Source), ToString(Out));
                    ADD_FAILURE() << "replaced a name whose file another process holds";
                } catch (const EFCreateError& Error) {
                    EXPECT_EQ(StringToUtf8(Error.Message()),
                              "Cannot create file \"" + Target.string() + "\". Device or resource busy");
                }
                EXPECT_EQ(fs::is_symlink(Target), Link) << "the name is left as it was";
                EXPECT_EQ(ReadBytes(Target), Holders) << "the holder's file keeps its name and its bytes";
            } else {
                EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)),
                          std::vector<String>{u"All done! 2 files dumped"});
                EXPECT_FALSE(fs::is_symlink(Target));
                EXPECT_EQ(ReadBytes(Target).size(), 44u + 20u);
            }
            fs::remove(Elsewhere);
        }
    }
}

// Whatever the name in the way turns into between its look and its open,
// nothing but a regular file is opened: a name swapped for a FIFO, or a
// link turned to a device, gets no descriptor on it (a path is all that
// is taken, which runs no open of the FIFO or the device).
TEST_F(Faults, ANameSwappedBetweenItsLookAndItsOpenOpensNoFifoAndNoDevice)
{
    static fs::path Name;
    Name = Out / "2.wav";
    static bool Swapped;
    static int OpenedOnOther;
    static void (*Swap)();
    const TRestorePosixCalls Restore;
    static int (*RealOpen)(const char*, int, mode_t) = Restore.Saved.Open;
    struct TRow {
        const char* Name;
        void (*Place)();
        void (*Swap)();
    } const Rows[] = {
        {"a file swapped for a FIFO", [] { WriteBytes(Name, {'o', 'l', 'd'}); },
         [] {
             fs::remove(Name);
             ::mkfifo(Name.c_str(), 0600);
         }},
        {"a link turned to a device",
         [] {
             WriteBytes(Name.parent_path().parent_path() / "file", {'o', 'l', 'd'});
             fs::create_symlink(Name.parent_path().parent_path() / "file", Name);
         },
         [] {
             fs::remove(Name);
             fs::create_symlink("/dev/null", Name);
         }},
    };
    OsFile::PosixCalls.Open = [](const char* Path, int Flags, mode_t Mode) {
        if (!Swapped && Name == Path && !(Flags & O_CREAT)) {
            Swapped = true;
            Swap();
        }
        const int Fd = RealOpen(Path, Flags, Mode);
        struct stat Info;
        if (Fd >= 0 && ::fstat(Fd, &Info) == 0 && (S_ISFIFO(Info.st_mode) || S_ISCHR(Info.st_mode)) &&
            (::fcntl(Fd, F_GETFL) & O_PATH) == 0)
            ++OpenedOnOther;
        return Fd;
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        fs::remove_all(Out);
        fs::create_directory(Out);
        Row.Place();
        Swapped = false;
        OpenedOnOther = 0;
        Swap = Row.Swap;
        const OsFile::TOpenResult Result = OsFile::Create(ToString(Name));
        if (Result.Ok)
            OsFile::Close(Result.Handle);
        EXPECT_TRUE(Swapped) << "the name was never opened to be asked";
        EXPECT_EQ(OpenedOnOther, 0) << "a FIFO or a device was opened";
    }
}

// Asking a name in the way changes nothing another sees: a read lease
// another process holds on its file (as nfsd and Samba hold them for their
// clients) is not broken, and the run goes on; a watcher of a file refused
// as busy, its own or one a link leads to, is never told it was written.
TEST_F(Faults, AskingANameInTheWayBreaksNoLeaseAndTellsNoWatcherItWasWritten)
{
    const fs::path Source = Dir / "monster.sou";
    WriteTwoEntries(Source);
    const fs::path Target = Out / "2.wav", Elsewhere = Dir / "held.wav";
    {
        SCOPED_TRACE("a read lease");
        WriteBytes(Target, {'l', 'e', 'a', 's', 'e'});
        static volatile sig_atomic_t Signalled;
        const THold Leased = {O_RDONLY,
                              [](int Fd) {
                                  Signalled = 0;
                                  struct sigaction Told = {};
                                  Told.sa_handler = [](int) { Signalled = 1; };
                                  Told.sa_flags = SA_RESTART;
                                  ::sigaction(SIGIO, &Told, nullptr);
                                  return ::fcntl(Fd, F_SETLEASE, F_RDLCK) == 0;
                              },
                              [](int Fd) { return !Signalled && ::fcntl(Fd, F_GETLEASE) == F_RDLCK ? 'k' : 'b'; }};
        const THeldElsewhere Holder(Target, Leased);
        ASSERT_TRUE(Holder.Held()) << "no lease taken here";
        try {
            EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)),
                      std::vector<String>{u"All done! 2 files dumped"});
        } catch (const EFCreateError& Error) {
            ADD_FAILURE() << StringToUtf8(Error.Message());
        }
        EXPECT_EQ(Holder.Told(), 'k') << "the lease was broken";
    }
    {
        // One leased for writing can't be opened without the lease's holder
        // being told to give it up; it is in use.
        SCOPED_TRACE("a write lease");
        fs::remove_all(Out);
        fs::create_directory(Out);
        WriteBytes(Target, {'l', 'e', 'a', 's', 'e'});
        const THold Leased = {O_RDWR, [](int Fd) {
                                  ::signal(SIGIO, SIG_IGN);
                                  return ::fcntl(Fd, F_SETLEASE, F_WRLCK) == 0;
                              }};
        {
            const THeldElsewhere Holder(Target, Leased);
            ASSERT_TRUE(Holder.Held()) << "no lease taken here";
            try {
                Extractor.Run(ToString(Source), ToString(Out));
                ADD_FAILURE() << "replaced a file leased for writing";
            } catch (const EFCreateError& Error) {
                EXPECT_EQ(StringToUtf8(Error.Message()),
                          "Cannot create file \"" + Target.string() + "\". Device or resource busy");
            }
        }
        // Read once the holder is gone: an open meanwhile waits for the lease.
        EXPECT_EQ(ReadBytes(Target), (std::vector<uint8_t>{'l', 'e', 'a', 's', 'e'}));
    }
    for (const bool Link : {false, true}) {
        SCOPED_TRACE(Link ? "a watched file a link leads to" : "a watched file under the name");
        fs::remove_all(Out);
        fs::create_directory(Out);
        const fs::path Held = Link ? Elsewhere : Target;
        WriteBytes(Held, {'h', 'e', 'l', 'd'});
        if (Link)
            fs::create_symlink(Elsewhere, Target);
        const THeldElsewhere Holder(Held);
        ASSERT_TRUE(Holder.Held());
        const int Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(Watch, 0);
        ASSERT_GE(::inotify_add_watch(Watch, Held.c_str(), IN_CLOSE_WRITE | IN_MODIFY), 0);
        EXPECT_THROW(Extractor.Run(ToString(Source), ToString(Out)), EFCreateError);
        alignas(inotify_event) char Events[4096];
        const ssize_t Got = ::read(Watch, Events, sizeof Events);
        for (ssize_t At = 0; At < Got;) {
            const auto* Event = reinterpret_cast<const inotify_event*>(Events + At);
            EXPECT_EQ(Event->mask & (IN_CLOSE_WRITE | IN_MODIFY), 0u) << "the watcher was told the file was written";
            At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
        }
        ::close(Watch);
        fs::remove(Elsewhere);
    }
}

// A file the user may write but not read (mode 0200) that another process
// holds is asked too, through a descriptor for writing, and refused as
// busy. Root reads every file, so the run here goes without that power.
TEST_F(Faults, AFileThatMayBeWrittenButNotReadIsAskedToo)
{
    const fs::path Target = Out / "2.wav";
    WriteBytes(Target, {'h', 'e', 'l', 'd'});
    const THeldElsewhere Holder(Target);
    ASSERT_TRUE(Holder.Held());
    fs::permissions(Target, fs::perms::owner_write);
    const pid_t Child = ::fork();
    if (Child == 0) {
        if (!WithoutPowerToReadEverything())
            ::_exit(3);
        if (::open(Target.c_str(), O_RDONLY) >= 0)
            ::_exit(3); // read after all
        const OsFile::TOpenResult Result = OsFile::Create(ToString(Target));
        ::_exit(Result.Ok ? 0 : Result.Error == EBUSY ? 1 : 2);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_NE(WEXITSTATUS(Status), 3) << "the run could read the file";
    EXPECT_NE(WEXITSTATUS(Status), 0) << "replaced a file another process holds";
    EXPECT_EQ(WEXITSTATUS(Status), 1) << "not refused as busy";
    fs::permissions(Target, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(Target), (std::vector<uint8_t>{'h', 'e', 'l', 'd'}));
}

// A file made under a name and then refused its lock (another took it
// first) is removed again, and by its name only while it is still open:
// once it is closed, the name may be another's file.
TEST_F(Faults, ACreatedFileRefusedItsLockIsRemovedBeforeItIsClosed)
{
    const TRestorePosixCalls Restore;
    static fs::path Name;
    static bool NameAtClose;
    Name = Out / "1.wav";
    NameAtClose = false;
    static int (*RealClose)(int) = Restore.Saved.Close;
    OsFile::PosixCalls.Flock = [](int Fd, int Operation) {
        if (struct stat Info; ::fstat(Fd, &Info) == 0 && S_ISDIR(Info.st_mode))
            return 0; // the folder's turn is free: another holds the file
        if (Operation & LOCK_EX) {
            errno = EWOULDBLOCK;
            return -1;
        }
        return 0;
    };
    OsFile::PosixCalls.Close = [](int Fd) {
        NameAtClose = NameAtClose || fs::exists(fs::symlink_status(Name));
        return RealClose(Fd);
    };
    EXPECT_THROW(TFileStream(ToString(Name), TFileMode::fmCreate), EFCreateError);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Name))) << "the empty file made is left behind";
    EXPECT_FALSE(NameAtClose) << "the name was removed after the close";
}

// Another run of this program, in a process of its own, that creates Name
// with the system's own calls and stops where it is told to, at one of the
// points of its replacing a name in the way, each named by a letter:
//   'l' once it has looked at the name,
//   'o' once it has opened what stands there, to ask it,
//   'k' once it has asked for that file's lock,
//   'u' just before it removes the name,
//   'c' just before it creates its file, once it has removed the name,
//   'm' once its file is made, before that is locked,
//   'e' at its end.
// Where it must wait for the folder's lock that the other run holds, it
// says so and goes on by itself once the lock is free.
class TInstance {
public:
    explicit TInstance(const fs::path& Name)
    {
        int ToChild[2], ToParent[2];
        if (::pipe(ToChild) != 0 || ::pipe(ToParent) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            ::close(ToChild[1]);
            ::close(ToParent[0]);
            Child(Name, ToChild[0], ToParent[1]);
        }
        ::close(ToChild[0]);
        ::close(ToParent[1]);
        FOut = ToChild[1];
        FIn = ToParent[0];
    }
    ~TInstance()
    {
        if (FOut >= 0) {
            (void)!::write(FOut, "q", 1);
            ::close(FOut);
        }
        if (FIn >= 0)
            ::close(FIn);
        if (FPid > 0)
            ::waitpid(FPid, nullptr, 0);
    }
    TInstance(const TInstance&) = delete;
    TInstance& operator=(const TInstance&) = delete;

    // Runs it on to Point; false if it ended before. One that waits for
    // the folder goes on by itself.
    bool RunTo(char Point)
    {
        if (FState == TState::Waiting || FState == TState::Done)
            return FState != TState::Done || Point == 'e';
        (void)!::write(FOut, &Point, 1);
        Answer();
        return FState != TState::Done || Point == 'e';
    }
    // Takes its next step towards its end: asked to go on where it stopped,
    // its next answer awaited where it waits for the folder.
    void StepToEnd()
    {
        if (FState == TState::Paused)
            RunTo('e');
        else if (FState == TState::Waiting)
            Answer();
    }
    bool Paused() const { return FState == TState::Paused; }
    bool Done() const { return FState == TState::Done; }
    bool Ok() const { return FResult[0] != 0; }
    int Error() const { return FResult[1]; }
    // What it holds as the file it made, seen from here.
    bool Holding(struct stat& Info) const
    {
        return ::stat(("/proc/" + std::to_string(FPid) + "/fd/" + std::to_string(FResult[2])).c_str(), &Info) == 0;
    }

private:
    enum class TState { Paused, Waiting, Done };

    // One answer, awaited once, with a deadline for a run that hangs.
    void Answer()
    {
        pollfd Wait = {FIn, POLLIN, 0};
        char Said = 0;
        if (::poll(&Wait, 1, 60000) != 1 || ::read(FIn, &Said, 1) != 1) {
            ADD_FAILURE() << "the other run said nothing";
            ::kill(FPid, SIGKILL);
            FState = TState::Done;
            return;
        }
        if (Said == 'P')
            FState = TState::Paused;
        else if (Said == 'W')
            FState = TState::Waiting;
        else {
            FState = TState::Done;
            if (::read(FIn, FResult, sizeof FResult) != static_cast<ssize_t>(sizeof FResult))
                ADD_FAILURE() << "the other run's result was cut short";
        }
    }

    // The child's side: the system's own calls, stopping at the points.
    static inline struct {
        int In, Out;
        char Target;
        bool Removed;
        std::vector<int> Made;
        std::string Name;
        OsFile::TPosixCalls Real;
    } C;
    static void Say(char What) { (void)!::write(C.Out, &What, 1); }
    static void Reached(char Point)
    {
        if (Point != C.Target)
            return;
        const int Saved = errno;
        Say('P');
        if (::read(C.In, &C.Target, 1) != 1)
            ::_exit(1);
        errno = Saved;
    }
    [[noreturn]] static void Child(const fs::path& Name, int In, int Out)
    {
        C.In = In;
        C.Out = Out;
        C.Removed = false;
        C.Name = Name.string();
        C.Real = OsFile::PosixCalls;
        OsFile::PosixCalls.Open = [](const char* Path, int Flags, mode_t Mode) {
            const bool Named = C.Name == Path, Creating = (Flags & O_CREAT) != 0;
            if (Named && Creating && C.Removed)
                Reached('c');
            const int Fd = C.Real.Open(Path, Flags, Mode);
            if (Named && !Creating)
                Reached('o');
            if (Named && Creating && Fd >= 0) {
                C.Made.push_back(Fd);
                Reached('m');
            }
            return Fd;
        };
        OsFile::PosixCalls.Lstat = [](const char* Path, struct stat* Info) {
            const int Result = C.Real.Lstat(Path, Info);
            if (C.Name == Path)
                Reached('l');
            return Result;
        };
        OsFile::PosixCalls.Flock = [](int Fd, int Operation) {
            if (struct stat Info; (Operation & LOCK_EX) && ::fstat(Fd, &Info) == 0 && S_ISDIR(Info.st_mode)) {
                // A wait for the folder's lock: said before it is waited
                // for, and waited for as long as the other is stopped.
                if (C.Real.Flock(Fd, LOCK_EX | LOCK_NB) == 0)
                    return 0;
                if (errno != EWOULDBLOCK)
                    return -1;
                Say('W');
                return C.Real.Flock(Fd, LOCK_EX);
            }
            const int Result = C.Real.Flock(Fd, Operation);
            if ((Operation & LOCK_EX) && std::find(C.Made.begin(), C.Made.end(), Fd) == C.Made.end())
                Reached('k');
            return Result;
        };
        OsFile::PosixCalls.Unlink = [](const char* Path) {
            if (C.Name == Path)
                Reached('u');
            const int Result = C.Real.Unlink(Path);
            C.Removed = C.Removed || (Result == 0 && C.Name == Path);
            return Result;
        };
        OsFile::PosixCalls.Close = [](int Fd) {
            C.Made.erase(std::remove(C.Made.begin(), C.Made.end(), Fd), C.Made.end());
            return C.Real.Close(Fd);
        };
        if (::read(C.In, &C.Target, 1) != 1)
            ::_exit(1);
        const OsFile::TOpenResult Result = OsFile::Create(ToString(Name));
        const int Told[3] = {Result.Ok ? 1 : 0, static_cast<int>(Result.Error), Result.Handle};
        Say('D');
        (void)!::write(C.Out, Told, sizeof Told);
        char Ignored;
        while (::read(C.In, &Ignored, 1) == 1 && Ignored != 'q') {
        }
        ::_exit(0);
    }

    pid_t FPid = -1;
    int FOut = -1, FIn = -1;
    TState FState = TState::Paused;
    int FResult[3] = {0, 0, -1};
};

// Two runs writing into one folder come for the same name at once, in
// every order of their steps that matters: the first stopped at each point
// of its replacing the name in the way while the second runs (to its end,
// or to a point of its own), for each kind of name in the way. However
// they interleave, one has the name and the other is refused with the
// system's words: neither's file is ever left without its name.
TEST_F(Faults, TwoRunsComingForOneNameNeverUnnameEachOthersFiles)
{
    const fs::path Name = Out / "2.wav";
    enum class TInTheWay { Nothing, File, LinkToNowhere, Fifo };
    struct TRow {
        const char* When;
        TInTheWay InTheWay;
        const char* Steps; // who ('A', 'B') runs to which point, in turn
        int Refusal = 0;   // the refused one's code, where only one is right
    } const Rows[] = {
        {"after the look", TInTheWay::File, "Al Be"},
        {"after the open", TInTheWay::File, "Ao Be"},
        {"after the lock", TInTheWay::File, "Ak Be"},
        {"before the unlink", TInTheWay::File, "Au Be"},
        {"before the create", TInTheWay::File, "Ac Be"},
        {"after the create, before its lock", TInTheWay::File, "Am Be"},
        {"the name gone between the look and the open", TInTheWay::File, "Al Bc Ao Be"},
        // The other's file has the name made here: this one was made outside a turn.
        {"a free name, after the create, before its lock", TInTheWay::Nothing, "Am Be", EEXIST},
        {"a free name made, its lock taken by the other's asking, before its removal", TInTheWay::Nothing,
         "Am Bk Au Be"},
        {"a link that leads nowhere, after the look", TInTheWay::LinkToNowhere, "Al Be"},
        {"a link that leads nowhere, before the unlink", TInTheWay::LinkToNowhere, "Au Be"},
        {"a FIFO, after the look", TInTheWay::Fifo, "Al Be"},
        {"a FIFO, before the unlink", TInTheWay::Fifo, "Au Be"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.When);
        fs::remove(Name);
        switch (Row.InTheWay) {
        case TInTheWay::Nothing:
            break;
        case TInTheWay::File:
            WriteBytes(Name, {'o', 'l', 'd'});
            break;
        case TInTheWay::LinkToNowhere:
            fs::create_symlink(Dir / "nowhere", Name);
            break;
        case TInTheWay::Fifo:
            ASSERT_EQ(::mkfifo(Name.c_str(), 0600), 0);
            break;
        }
        TInstance A(Name), B(Name);
        for (const char* Step = Row.Steps; Step[0] && Step[1]; Step += Step[2] ? 3 : 2) {
            TInstance& Who = Step[0] == 'A' ? A : B;
            EXPECT_TRUE(Who.RunTo(Step[1])) << Step[0] << " ended before its point " << Step[1];
        }
        // Both to their ends: one stopped where it is goes on first, and
        // one that waits for the folder once the other can't stop it.
        while (!A.Done() || !B.Done()) {
            TInstance& Who = !A.Done() && (A.Paused() || !B.Paused()) ? A : B;
            Who.StepToEnd();
        }
        if (A.Ok() == B.Ok()) {
            ADD_FAILURE() << "one of the two has the name, the other is refused: " << (A.Ok() ? "both" : "neither")
                          << " made it";
            continue;
        }
        const TInstance& Holder = A.Ok() ? A : B;
        struct stat Held, Named;
        EXPECT_TRUE(Holder.Holding(Held) && Held.st_nlink == 1) << "the file made was removed from under its holder";
        EXPECT_TRUE(::lstat(Name.c_str(), &Named) == 0 && Held.st_dev == Named.st_dev && Held.st_ino == Named.st_ino)
            << "the name leads to another file than its holder's";
        const int Refused = A.Ok() ? B.Error() : A.Error();
        if (Row.Refusal != 0)
            EXPECT_EQ(Refused, Row.Refusal) << "refused with " << std::strerror(Refused);
        else
            EXPECT_TRUE(Refused == EBUSY || Refused == EEXIST) << "refused with " << std::strerror(Refused);
    }
}

// A file this run made and could not finish is removed after its close; by
// then another run may have replaced it, as a name in the way, with a file
// of its own: just before the removal (the other waits for this one's
// turn), or between the close and the removal's turn. That file keeps its
// name. In a folder without turns (a file system that keeps no locks) the
// other comes between the close and the removal unhindered,
// and the file made here, held by its path, keeps the other's file from
// taking its inode number. So on each file system a stage writes on: the
// temporary folder's (a tmpfs in some), the disk's, and a tmpfs.
TEST_F(Faults, AFileRemovedAfterItsCloseLeavesAnotherRunsFileItsName)
{
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, GoodBytes);
    const TTempDir OnDisk("/var/tmp");
    const TOwnMounts Mounts;
    const fs::path OnTmpfs = Dir / "tmpfs";
    fs::create_directory(OnTmpfs);
    const bool Mounted = Mounts.Mount(OnTmpfs);
    const struct {
        const char* What;
        fs::path Folder;
    } Folders[] = {{"the temporary folder", Out}, {"a folder on the disk", OnDisk.Path()}, {"a tmpfs", OnTmpfs}};
    static fs::path Name;
    static TInstance* Comes;
    static bool Came;
    static char When;
    const struct {
        const char* What;
        char When; // 'u': at the unlink; 'c': just after the close
        bool Turns;
    } Rows[] = {{"just before the removal", 'u', true},
                {"between the close and the removal's turn", 'c', true},
                {"between the close and the removal, in a folder without turns", 'c', false}};
    for (const auto& Folder : Folders) {
        if (Folder.Folder == OnTmpfs && !Mounted)
            continue;
        for (const auto& Row : Rows) {
            SCOPED_TRACE(std::string(Folder.What) + ", " + Row.What);
            Name = Folder.Folder / "1.wav";
            fs::remove(Name);
            TInstance Other(Name);
            Comes = &Other;
            Came = false;
            When = Row.When;
            const TRestorePosixCalls Restore;
            static int (*RealUnlink)(const char*);
            static int (*RealClose)(int);
            RealUnlink = Restore.Saved.Unlink;
            RealClose = Restore.Saved.Close;
            // The other run comes for the name at the chosen point.
            OsFile::PosixCalls.Unlink = [](const char* Path) {
                if (When == 'u' && !Came && Name == Path) {
                    Came = true;
                    Comes->RunTo('e');
                }
                return RealUnlink(Path);
            };
            OsFile::PosixCalls.Close = [](int Fd) {
                std::error_code Ignored;
                const bool Made = fs::read_symlink("/proc/self/fd/" + std::to_string(Fd), Ignored) == Name;
                const int Result = RealClose(Fd);
                if (When == 'c' && !Came && Made) {
                    Came = true;
                    Comes->RunTo('e');
                }
                return Result;
            };
            if (!Row.Turns)
                OsFile::PosixCalls.Flock = LockNotSupported;
            const OsFile::TCalls Calls = OsFile::Calls;
            OsFile::Calls.WriteAt = [](OsFile::THandle, const void*, int32_t, int64_t) -> int32_t {
                errno = ENOSPC;
                return -1;
            };
            EXPECT_THROW(Extractor.Run(ToString(Source), ToString(Folder.Folder)), EWriteError);
            OsFile::Calls = Calls;
            ASSERT_TRUE(Came) << "the file made was never removed";
            while (!Other.Done())
                Other.StepToEnd();
            ASSERT_TRUE(Other.Ok()) << std::strerror(Other.Error());
            struct stat Held, Named;
            EXPECT_TRUE(Other.Holding(Held) && Held.st_nlink == 1) << "the other run's file was removed from under it";
            EXPECT_TRUE(::lstat(Name.c_str(), &Named) == 0 && Held.st_dev == Named.st_dev &&
                        Held.st_ino == Named.st_ino)
                << "the name leads to another file than the other run's";
        }
    }
    if (!Mounted)
        GTEST_SKIP() << "no tmpfs of its own can be mounted here: the other folders only";
}

// A file that couldn't be finished whose name the system won't say
// anything of when it is to be removed is left, and the error says so: it
// may be another's file by then.
TEST_F(Faults, AFileToRemoveWhoseNameCantBeToldIsLeftAndTheErrorSaysSo)
{
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, GoodBytes);
    const fs::path Name = Out / "1.wav";
    const TRestorePosixCalls Restore;
    static bool Failed;
    Failed = false;
    static int (*RealLstat)(const char*, struct stat*) = Restore.Saved.Lstat;
    OsFile::PosixCalls.Lstat = [](const char* Path, struct stat* Info) {
        if (Failed) {
            errno = EIO;
            return -1;
        }
        return RealLstat(Path, Info);
    };
    const OsFile::TCalls Calls = OsFile::Calls;
    OsFile::Calls.WriteAt = [](OsFile::THandle, const void*, int32_t, int64_t) -> int32_t {
        Failed = true;
        errno = ENOSPC;
        return -1;
    };
    try {
        Extractor.Run(ToString(Source), ToString(Out));
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& Error) {
        EXPECT_EQ(StringToUtf8(Error.Message()),
                  "Stream write error. Cannot delete file \"" + Name.string() + "\". Input/output error");
    }
    OsFile::Calls = Calls;
    EXPECT_TRUE(fs::exists(Name)) << "removed without being asked what it is";
}

// On NFS an exclusive lock is taken only through a descriptor open for
// writing, and one open for reading alone is refused it (EBADF): the name
// in the way is asked through one that can hold the lock, so a file another
// holds there is still seen held.
TEST_F(Faults, ANameInTheWayIsAskedThroughADescriptorThatCanHoldTheLock)
{
    const fs::path Source = Dir / "monster.sou";
    WriteTwoEntries(Source);
    const fs::path Target = Out / "2.wav";
    WriteBytes(Target, {'h', 'e', 'l', 'd'});
    const THeldElsewhere Holder(Target);
    ASSERT_TRUE(Holder.Held());
    const TRestorePosixCalls Restore;
    static int (*RealFlock)(int, int) = Restore.Saved.Flock;
    OsFile::PosixCalls.Flock = [](int Fd, int Operation) {
        if ((Operation & LOCK_EX) && (::fcntl(Fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
            errno = EBADF;
            return -1;
        }
        return RealFlock(Fd, Operation);
    };
    try {
        Extractor.Run(ToString(Source), ToString(Out));
        ADD_FAILURE() << "replaced a file another process holds";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(StringToUtf8(Error.Message()), "Cannot create file \"" + Target.string() + "\". Device or resource busy");
    }
    EXPECT_EQ(ReadBytes(Target), (std::vector<uint8_t>{'h', 'e', 'l', 'd'}));
}

// The one that took the lock first may replace the file made before this
// one gives up: then the name is that one's file, and stays.
TEST_F(Faults, AFileMadeAndRefusedItsLockLeavesTheNameToWhoeverReplacedIt)
{
    const TRestorePosixCalls Restore;
    static fs::path Name;
    Name = Out / "1.wav";
    OsFile::PosixCalls.Flock = [](int Fd, int Operation) {
        if (struct stat Info; ::fstat(Fd, &Info) == 0 && S_ISDIR(Info.st_mode))
            return 0; // the folder's turn is free: another holds the file
        if (Operation & LOCK_EX) {
            // The other one replaces it meanwhile.
            fs::remove(Name);
            WriteBytes(Name, {'t', 'h', 'e', 'i', 'r', 's'});
            errno = EWOULDBLOCK;
            return -1;
        }
        return 0;
    };
    EXPECT_THROW(TFileStream(ToString(Name), TFileMode::fmCreate), EFCreateError);
    EXPECT_EQ(ReadBytes(Name), (std::vector<uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
}

// On NFS a file removed while it is open is renamed (".nfs…") and keeps a
// link: a file made here whose name another replaced before it was locked
// is known by where the name leads, not by its links, and the name is left
// to the other's file. So too in a run, which holds its folder's lock: on
// NFS that lock is this machine's only, and a run on another machine may
// come between a create and its lock.
TEST_F(Faults, AFileMadeWhoseNameAnotherTookBeforeItsLockIsRefusedOnNfsToo)
{
    const TRestorePosixCalls Restore;
    static fs::path Name;
    Name = Out / "1.wav";
    static int (*RealFlock)(int, int) = Restore.Saved.Flock;
    static int (*RealFstatfs)(int, struct statfs*) = Restore.Saved.Fstatfs;
    OsFile::PosixCalls.Flock = [](int Fd, int Operation) {
        if ((Operation & LOCK_EX) && fs::exists(Name) && fs::file_size(Name) == 0) {
            // The other run replaces it, as NFS removes a file held open.
            fs::rename(Name, Name.parent_path() / ".nfs0001");
            WriteBytes(Name, {'t', 'h', 'e', 'i', 'r', 's'});
        }
        return RealFlock(Fd, Operation);
    };
    OsFile::PosixCalls.Fstatfs = [](int Fd, struct statfs* Info) {
        const int Result = RealFstatfs(Fd, Info);
        Info->f_type = NFS_SUPER_MAGIC;
        return Result;
    };
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, GoodBytes);
    for (const bool InARun : {false, true}) {
        SCOPED_TRACE(InARun ? "in a run" : "a create alone");
        fs::remove(Name);
        try {
            if (InARun)
                Extractor.Run(ToString(Source), ToString(Out));
            else
                TFileStream Made(ToString(Name), TFileMode::fmCreate);
            ADD_FAILURE() << "a file was made whose name is another's";
        } catch (const EFCreateError& Error) {
            EXPECT_EQ(StringToUtf8(Error.Message()), "Cannot create file \"" + Name.string() + "\". File exists");
        }
        EXPECT_EQ(ReadBytes(Name), (std::vector<uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
    }
}

// A folder another program holds locked for longer than a turn lasts (or
// a run stopped in its turn) keeps no run waiting for good: a name in the
// way there is refused as in use, and so is the removal of a file. What
// stands there stays.
TEST_F(Faults, AFolderHeldLockedByAnotherRefusesItsNamesAsBusy)
{
    const fs::path Name = Out / "1.wav";
    WriteBytes(Name, {'o', 'l', 'd'});
    const THold FolderByFlock = {O_RDONLY | O_DIRECTORY, [](int Fd) { return ::flock(Fd, LOCK_EX) == 0; }};
    const THeldElsewhere Holder(Out, FolderByFlock);
    ASSERT_TRUE(Holder.Held());
    struct TRestoreWait {
        std::chrono::milliseconds Saved = OsFile::FolderWait;
        ~TRestoreWait() { OsFile::FolderWait = Saved; }
    } const Restore;
    OsFile::FolderWait = std::chrono::milliseconds(0);
    try {
        TFileStream Made(ToString(Name), TFileMode::fmCreate);
        ADD_FAILURE() << "a name in the way was replaced without a turn";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(StringToUtf8(Error.Message()), "Cannot create file \"" + Name.string() + "\". Device or resource busy");
    }
    OsFile::TError Error = 0;
    EXPECT_FALSE(OsFile::Remove(ToString(Name), Error)) << "removed without a turn";
    EXPECT_EQ(Error, EBUSY) << std::strerror(static_cast<int>(Error));
    EXPECT_EQ(ReadBytes(Name), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// A run waits at its start for the folder another holds: held for a second
// (a turn of another run, which lasts to its end), it is waited out and the
// name in the way replaced; held longer than the wait (5 s), the run goes
// on without a turn: it makes its free names, and the name in the way is
// refused as in use, left as it was.
TEST_F(Faults, AFolderHeldForASecondIsWaitedOutAndOneHeldPastTheWaitIsRefused)
{
    const fs::path Source = Dir / "monster.sou";
    WriteTwoEntries(Source);
    const fs::path Name = Out / "2.wav";
    const struct {
        const char* What;
        THold How;
        bool WaitedOut;
    } Rows[] = {
        {"held for a second",
         {O_RDONLY | O_DIRECTORY, [](int Fd) { return ::flock(Fd, LOCK_EX) == 0 && (::alarm(1), true); }}, true},
        {"held to the end", {O_RDONLY | O_DIRECTORY, [](int Fd) { return ::flock(Fd, LOCK_EX) == 0; }}, false},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.What);
        fs::remove(Out / "1.wav");
        WriteBytes(Name, {'o', 'l', 'd'});
        const THeldElsewhere Holder(Out, Row.How);
        ASSERT_TRUE(Holder.Held());
        if (Row.WaitedOut) {
            EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)), std::vector<String>{u"All done! 2 files dumped"});
            EXPECT_EQ(ReadBytes(Name).size(), 44u + 20u) << "the name in the way was not replaced";
            continue;
        }
        try {
            Extractor.Run(ToString(Source), ToString(Out));
            ADD_FAILURE() << "a name in the way was replaced without a turn";
        } catch (const EFCreateError& Error) {
            EXPECT_EQ(StringToUtf8(Error.Message()), "Cannot create file \"" + Name.string() + "\". Device or resource busy");
        }
        EXPECT_EQ(ReadBytes(Name), (std::vector<uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 44u + 10u) << "the free name was not made";
    }
}

// In a folder the user may only write into (mode 0300) no lock can be had
// on the folder, so no turn: a free name is made, and a name in the way,
// which may be another run's file, is refused with the system's words for
// the folder, left as it was. Root reads every folder, so the run here
// goes without that power.
TEST_F(Faults, AFolderThatMayOnlyBeWrittenIntoMakesFreeNamesAndRefusesNamesInTheWay)
{
    const fs::path Source = Dir / "monster.sou";
    WriteTwoEntries(Source);
    WriteBytes(Out / "2.wav", {'o', 'l', 'd'});
    fs::permissions(Out, fs::perms::owner_write | fs::perms::owner_exec);
    const pid_t Child = ::fork();
    if (Child == 0) {
        if (!WithoutPowerToReadEverything() || ::open(Out.c_str(), O_RDONLY | O_DIRECTORY) >= 0)
            ::_exit(3); // the folder is read after all
        try {
            Extractor.Run(ToString(Source), ToString(Out));
            ::_exit(1);
        } catch (const EFCreateError& Error) {
            const std::string Want = "Cannot create file \"" + (Out / "2.wav").string() + "\". Permission denied";
            ::_exit(StringToUtf8(Error.Message()) == Want ? 0 : 2);
        }
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    fs::permissions(Out, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_NE(WEXITSTATUS(Status), 3) << "the run could read the folder";
    EXPECT_NE(WEXITSTATUS(Status), 1) << "replaced a name in the way without a turn";
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "not refused with the folder's words";
    EXPECT_EQ(ReadBytes(Out / "2.wav"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 44u + 10u) << "the free name was not made";
}

// Without /proc (a chroot or a container that has none): a second run into
// a folder replaces the first one's files, a FIFO in the way is replaced,
// a file another process holds is refused as busy, and a link's file, which
// can't be opened safely there, is refused with words that say so; what a
// name in the way leads to is left as it was.
TEST_F(Faults, WithoutProcASecondRunReplacesItsFilesAndANameInTheWayIsAsked)
{
    const TOwnMounts Mounts;
    if (!Mounts.Mount("/proc"))
        GTEST_SKIP() << "can't cover /proc in a mount namespace of its own here";
    ASSERT_FALSE(fs::exists("/proc/self"));
    const fs::path Source = Dir / "monster.sou";
    WriteTwoEntries(Source);
    const std::vector<String> Done = {u"All done! 2 files dumped"};
    ASSERT_EQ(Extractor.Run(ToString(Source), ToString(Out)), Done);
    EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)), Done) << "a second run into the folder";
    ExpectHonestFiles();
    const fs::path Name = Out / "2.wav", Elsewhere = Dir / "elsewhere";
    const std::vector<uint8_t> Theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    {
        SCOPED_TRACE("a FIFO in the way");
        fs::remove(Name);
        ASSERT_EQ(::mkfifo(Name.c_str(), 0600), 0);
        EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)), Done);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Name)));
    }
    const struct {
        const char* What;
        fs::path Held; // the file another holds, or none
        bool Link;
        std::string Words;
    } Rows[] = {
        {"a file another process holds", Name, false, "Device or resource busy"},
        {"a link to a file", {}, true, "The file the link leads to can't be asked without /proc"},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.What);
        fs::remove(Name);
        WriteBytes(Row.Link ? Elsewhere : Name, Theirs);
        if (Row.Link)
            fs::create_symlink(Elsewhere, Name);
        std::optional<THeldElsewhere> Holder;
        if (!Row.Held.empty()) {
            Holder.emplace(Row.Held);
            ASSERT_TRUE(Holder->Held());
        }
        try {
            Extractor.Run(ToString(Source), ToString(Out));
            ADD_FAILURE() << "replaced";
        } catch (const EFCreateError& Error) {
            EXPECT_EQ(StringToUtf8(Error.Message()), "Cannot create file \"" + Name.string() + "\". " + Row.Words);
        }
        EXPECT_EQ(fs::is_symlink(Name), Row.Link);
        EXPECT_EQ(ReadBytes(Row.Link ? Elsewhere : Name), Theirs);
    }
}

// A file being written whose identity the system won't tell may be the
// file under a name in the way: that name is refused as in use, not
// replaced.
TEST_F(Faults, AFileBeingWrittenThatCantBeToldMayBeTheOneInTheWay)
{
    const TRestorePosixCalls Restore;
    static fs::path Writing;
    Writing = Out / "1.wav";
    const fs::path InTheWay = Out / "2.wav";
    WriteBytes(InTheWay, {'k', 'e', 'e', 'p'});
    static int (*RealFstat)(int, struct stat*) = Restore.Saved.Fstat;
    OsFile::PosixCalls.Fstat = [](int Fd, struct stat* Info) {
        std::error_code Ignored;
        if (fs::read_symlink("/proc/self/fd/" + std::to_string(Fd), Ignored) == Writing) {
            errno = EIO;
            return -1;
        }
        return RealFstat(Fd, Info);
    };
    TFileStream Writer(ToString(Writing), TFileMode::fmCreate);
    try {
        TFileStream Second(ToString(InTheWay), TFileMode::fmCreate);
        ADD_FAILURE() << "replaced a name that may be the file being written";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(StringToUtf8(Error.Message()),
                  "Cannot create file \"" + InTheWay.string() + "\". Device or resource busy");
    }
    EXPECT_EQ(ReadBytes(InTheWay), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

// A name in the way that can't be told from the speech file (the system
// fails to say what it is) is left alone: the run ends with the system's
// words and the speech file keeps its name and its bytes.
TEST_F(Faults, ANameThatCannotBeToldFromTheSpeechFileIsLeftAlone)
{
    const fs::path Source = Out / "2.wav";
    const std::vector<uint8_t> SourceBytes = WriteTwoEntries(Source);
    const TRestorePosixCalls Restore;
    OsFile::PosixCalls.Stat = [](const char*, struct stat*) {
        errno = EIO;
        return -1;
    };
    try {
        Extractor.Run(ToString(Source), ToString(Out));
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(StringToUtf8(Error.Message()), "Cannot create file \"" + Source.string() + "\". Input/output error");
    }
    EXPECT_EQ(ReadBytes(Source), SourceBytes) << "the speech file is where it was, as it was";
}

// A name taken again between the removal of what stood there and the new
// file's creation is refused with the system's words, not followed.
TEST_F(Faults, ANameTakenAgainWhileItIsReplacedIsRefusedNotFollowed)
{
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, GoodBytes);
    const fs::path Outside = Dir / "outside";
    WriteBytes(Outside, {'k', 'e', 'e', 'p'});
    fs::create_symlink(Outside, Out / "1.wav");
    // The delete goes through, and someone lays the link again at once.
    static fs::path Again, To;
    Again = Out / "1.wav";
    To = Outside;
    const TRestorePosixCalls Restore;
    static int (*RealUnlink)(const char*) = Restore.Saved.Unlink;
    OsFile::PosixCalls.Unlink = [](const char* Path) {
        const int Result = RealUnlink(Path);
        if (Result == 0 && Again == Path)
            fs::create_symlink(To, Again);
        return Result;
    };
    try {
        Extractor.Run(ToString(Source), ToString(Out));
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(StringToUtf8(Error.Message()), "Cannot create file \"" + Again.string() + "\". File exists");
    }
    EXPECT_EQ(ReadBytes(Outside), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(fs::is_symlink(Again));
    ExpectRecovered(Source);
}

struct TCut {
    const char* Name;
    int64_t Keep; // bytes of the file kept, counted back from the second entry's start
    std::vector<std::string> Lines;
    bool ReadError;
};

TEST_F(Faults, SourceCutShortAnywhereInAnEntry)
{
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(100)});
    const auto Second = Sou.Add({.Samples = Ramp(70000)});
    const int64_t S = Second.Start;
    const std::string Two = "All done! 2 files dumped";
    const TCut Cuts[] = {
        // The tag read consumes what is there; its position minus 4 points before it.
        {"inside the tag", S + 2, {"SBL block missing! at offset " + std::to_string(S + 2 - 4)}, false},
        // The skip passes the end; type, length, rate and codec read as 0.
        {"inside the skipped bytes", S + 10, {"Unexpected blocktype of 0 at offset " + std::to_string(S + 22), Two}, false},
        {"inside the entry length", S + 25, {"Unexpected blocktype of 0 at offset " + std::to_string(S + 24), Two}, false},
        {"inside the samples", Second.Samples + 61440 + 5, {}, true},
    };
    for (const TCut& Cut : Cuts) {
        SCOPED_TRACE(Cut.Name);
        fs::remove_all(Out);
        fs::create_directory(Out);
        auto Bytes = Sou.Bytes();
        Bytes.resize(static_cast<size_t>(Cut.Keep));
        const fs::path Source = Dir / "cut.sou";
        WriteBytes(Source, Bytes);
        const size_t Before = Extractor.Lines().size();
        if (Cut.ReadError)
            EXPECT_THROW(Extractor.Run(ToString(Source), ToString(Out)), EReadError);
        else
            EXPECT_NO_THROW(Extractor.Run(ToString(Source), ToString(Out)));
        const std::vector<String> Got(Extractor.Lines().begin() + static_cast<std::ptrdiff_t>(Before),
                                      Extractor.Lines().end());
        std::vector<String> Want;
        for (const auto& Line : Cut.Lines)
            Want.push_back(Utf8ToString(Line));
        EXPECT_EQ(Got, Want);
        EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 144u) << "the entry before is intact";
        ExpectHonestFiles();
        ExpectRecovered(Source);
    }
}

// A filesystem of its own, so that it can fill up.
class TSmallDisk {
public:
    TSmallDisk(const fs::path& Where, const char* Size) : FWhere(Where)
    {
        fs::create_directory(Where);
        FMounted = ::mount("tmpfs", Where.c_str(), "tmpfs", 0, (std::string("size=") + Size).c_str()) == 0;
    }
    ~TSmallDisk()
    {
        if (FMounted)
            ::umount2(FWhere.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }

private:
    fs::path FWhere;
    bool FMounted;
};

TEST_F(Faults, DiskFillingUpInTheMiddleOfAnEntry)
{
    const TSmallDisk Disk(Dir / "small", "64k");
    if (!Disk.Mounted())
        GTEST_SKIP() << "can't mount a small filesystem here; the writer's short-write test covers the logic";
    Out = Dir / "small";
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(20000)});
    Sou.Add({.Samples = Ramp(200000)});
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, Sou.Bytes());
    try {
        Extractor.Run(ToString(Source), ToString(Out));
        FAIL() << "no error";
    } catch (const EWriteError& Error) {
        EXPECT_EQ(Error.Message(), u"Stream write error");
    }
    EXPECT_TRUE(Extractor.Lines().empty()) << "no All done! over a file cut short";
    EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 20044u);
    const auto Second = ReadBytes(Out / "2.wav");
    EXPECT_GT(Second.size(), 44u);
    EXPECT_LT(Second.size(), 200044u);
    ExpectHonestFiles();
    ExpectRecovered(Source);
}

// The disk is full just as an output file is made: the file exists but its
// header can't go in. No file without a header is left behind.
TEST_F(Faults, DiskFullJustAsAnOutputFileIsCreated)
{
    const TSmallDisk Disk(Dir / "small", "4k"); // one page: the first file exactly
    if (!Disk.Mounted())
        GTEST_SKIP() << "can't mount a small filesystem here";
    Out = Dir / "small";
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(4096 - 44)});
    Sou.Add({.Samples = Ramp(4096 - 44)});
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, Sou.Bytes());
    EXPECT_THROW(Extractor.Run(ToString(Source), ToString(Out)), EWriteError);
    EXPECT_TRUE(Extractor.Lines().empty());
    EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 4096u);
    EXPECT_FALSE(fs::exists(Out / "2.wav")) << "a file without its header is left behind";
    ExpectHonestFiles();
    ExpectRecovered(Source);
}

} // namespace

namespace {

TEST(LargeInputs, TheLargestBlockLengthAndAHundredThousandTinyEntries)
{
    TTempDir Dir;
    const fs::path Source = Dir / "monster.sou", Out = Dir / "out";
    fs::create_directory(Out);
    TLineExtractor Extractor;
    {
        SCOPED_TRACE("N = 16,777,215");
        TSouBuilder Sou;
        const auto Samples = Ramp(16777215 - 2);
        Sou.Add({.Samples = Samples, .Rate = 210, .Terminator = 0});
        WriteBytes(Source, Sou.Bytes());
        EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)), std::vector<String>{u"All done! 1 files dumped"});
        const auto B = ReadBytes(Out / "1.wav");
        ASSERT_EQ(B.size(), 44u + Samples.size());
        EXPECT_EQ(U32(B, 40), Samples.size());
        EXPECT_TRUE(std::equal(Samples.begin(), Samples.end(), B.begin() + 44));
    }
    {
        SCOPED_TRACE("100,000 entries");
        TSouBuilder Sou;
        for (int I = 0; I < 100000; ++I)
            Sou.Add({.Samples = {static_cast<uint8_t>(I)}});
        WriteBytes(Source, Sou.Bytes());
        EXPECT_EQ(Extractor.Run(ToString(Source), ToString(Out)),
                  std::vector<String>{u"All done! 100000 files dumped"});
        const auto Last = ReadBytes(Out / "100000.wav");
        ASSERT_EQ(Last.size(), 45u);
        EXPECT_EQ(Last[44], static_cast<uint8_t>(99999));
    }
}

} // namespace
