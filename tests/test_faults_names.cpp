// What stands under an output name: the speech file itself, links, FIFOs,
// sockets and devices, which are replaced as names and never written
// through; files another process holds or locks, which are refused as
// busy; leases and watchers, which asking a name disturbs not; and names
// swapped or taken again meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "FaultHelpers.h"
#include "Faults.h"
#include "TChildProcess.h"
#include "THeldElsewhere.h"
#include "TLineExtractor.h"
#include "TRestorePosixCalls.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "uExceptions.h"
#include "uFileStream.h"
#include "uOsFile.h"
#include "uOsFilePosix.h"

namespace fs = std::filesystem;

namespace {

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
            Afresh(Out);
            fs::remove(Elsewhere);
            WriteBytes(Case.Source == Target ? Target : Elsewhere, Bytes);
            Case.Place(Elsewhere, Target);

            TLineExtractor Run;
            try {
                Run.Run(ToString(Case.Source), ToString(Out));
                ADD_FAILURE() << "the run wrote over its own speech file";
            } catch (const EFCreateError& Error) {
                EXPECT_EQ(StringToUtf8(Error.Message()), CreateRefused(Target, "Device or resource busy"));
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
        Afresh(Out);
        Afresh(Outside);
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

// Target's folder afresh, with Bytes in Held: the file under Target, or
// one elsewhere that a link there leads to.
void LayHeldFile(const fs::path& Target, const fs::path& Held, const std::vector<uint8_t>& Bytes)
{
    Afresh(Target.parent_path());
    WriteBytes(Held, Bytes);
    if (Held != Target)
        fs::create_symlink(Held, Target);
}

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
        LayHeldFile(Target, Row.Held, Holders);
        const THeldElsewhere Holder(Row.Held);
        ASSERT_TRUE(Holder.Held());
        ExpectRunEndsWith<EFCreateError>(Source, CreateRefused(Target, "Device or resource busy"),
                                         "replaced a name whose file another process holds");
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
            const fs::path Held = Link ? Elsewhere : Target;
            LayHeldFile(Target, Held, Holders);
            const THeldElsewhere Holder(Held, Kind.How);
            ASSERT_TRUE(Holder.Held());
            if (Kind.InUse) {
                ExpectRunEndsWith<EFCreateError>(Source, CreateRefused(Target, "Device or resource busy"),
                                                 "replaced a name whose file another process holds");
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
        Afresh(Out);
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
        Afresh(Out);
        WriteBytes(Target, {'l', 'e', 'a', 's', 'e'});
        const THold Leased = {O_RDWR, [](int Fd) {
                                  ::signal(SIGIO, SIG_IGN);
                                  return ::fcntl(Fd, F_SETLEASE, F_WRLCK) == 0;
                              }};
        {
            const THeldElsewhere Holder(Target, Leased);
            ASSERT_TRUE(Holder.Held()) << "no lease taken here";
            ExpectRunEndsWith<EFCreateError>(Source, CreateRefused(Target, "Device or resource busy"),
                                             "replaced a file leased for writing");
        }
        // Read once the holder is gone: an open meanwhile waits for the lease.
        EXPECT_EQ(ReadBytes(Target), (std::vector<uint8_t>{'l', 'e', 'a', 's', 'e'}));
    }
    for (const bool Link : {false, true}) {
        SCOPED_TRACE(Link ? "a watched file a link leads to" : "a watched file under the name");
        const fs::path Held = Link ? Elsewhere : Target;
        LayHeldFile(Target, Held, {'h', 'e', 'l', 'd'});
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
    TChildProcess Child([&Target](int, int) {
        if (!WithoutPowerToReadEverything())
            return 3;
        if (::open(Target.c_str(), O_RDONLY) >= 0)
            return 3; // read after all
        const OsFile::TOpenResult Result = OsFile::Create(ToString(Target));
        return Result.Ok ? 0 : Result.Error == EBUSY ? 1 : 2;
    });
    const std::optional<int> Status = Child.ExitStatus();
    ASSERT_TRUE(Status);
    EXPECT_NE(*Status, 3) << "the run could read the file";
    EXPECT_NE(*Status, 0) << "replaced a file another process holds";
    EXPECT_EQ(*Status, 1) << "not refused as busy";
    fs::permissions(Target, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(Target), (std::vector<uint8_t>{'h', 'e', 'l', 'd'}));
}

// Locks as they answer where another process holds the file made and no
// one the folder: the folder's turn is free, the file's own lock refused,
// once Meanwhile (what the other does first, where given) is done.
int TurnFreeFileHeld(int Fd, int Operation, void (*Meanwhile)() = nullptr)
{
    if (struct stat Info; ::fstat(Fd, &Info) == 0 && S_ISDIR(Info.st_mode))
        return 0;
    if (Operation & LOCK_EX) {
        if (Meanwhile)
            Meanwhile();
        errno = EWOULDBLOCK;
        return -1;
    }
    return 0;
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
    OsFile::PosixCalls.Flock = [](int Fd, int Operation) { return TurnFreeFileHeld(Fd, Operation); };
    OsFile::PosixCalls.Close = [](int Fd) {
        NameAtClose = NameAtClose || fs::exists(fs::symlink_status(Name));
        return RealClose(Fd);
    };
    EXPECT_THROW(TFileStream(ToString(Name), TFileMode::fmCreate), EFCreateError);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Name))) << "the empty file made is left behind";
    EXPECT_FALSE(NameAtClose) << "the name was removed after the close";
}

// The one that took the lock first may replace the file made before this
// one gives up: then the name is that one's file, and stays.
TEST_F(Faults, AFileMadeAndRefusedItsLockLeavesTheNameToWhoeverReplacedIt)
{
    const TRestorePosixCalls Restore;
    static fs::path Name;
    Name = Out / "1.wav";
    OsFile::PosixCalls.Flock = [](int Fd, int Operation) {
        // The other one replaces it meanwhile.
        return TurnFreeFileHeld(Fd, Operation, [] {
            fs::remove(Name);
            WriteBytes(Name, {'t', 'h', 'e', 'i', 'r', 's'});
        });
    };
    EXPECT_THROW(TFileStream(ToString(Name), TFileMode::fmCreate), EFCreateError);
    EXPECT_EQ(ReadBytes(Name), (std::vector<uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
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
    ExpectCreateRefused(InTheWay, "Device or resource busy", "replaced a name that may be the file being written");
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
    ExpectRunEndsWith<EFCreateError>(Source, CreateRefused(Source, "Input/output error"));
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
    ExpectRunEndsWith<EFCreateError>(Source, CreateRefused(Again, "File exists"));
    EXPECT_EQ(ReadBytes(Outside), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(fs::is_symlink(Again));
    ExpectRecovered(Source);
}

} // namespace
