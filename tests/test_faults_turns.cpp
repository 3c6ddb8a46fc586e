// Two runs into one folder: the folder's lock that gives each its turn,
// and the wait for it; another run coming for one name at every step of
// replacing it; what NFS's locks and removals do to that; and a folder or
// a system (without /proc) where no turn or no look can be had.

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <linux/magic.h>

#include "FaultHelpers.h"
#include "Faults.h"
#include "TChildProcess.h"
#include "THeldElsewhere.h"
#include "TInstance.h"
#include "TLineExtractor.h"
#include "TOwnMounts.h"
#include "TRestorePosixCalls.h"
#include "TTempDir.h"
#include "uExceptions.h"
#include "uFileStream.h"
#include "uOsFile.h"
#include "uOsFilePosix.h"

namespace fs = std::filesystem;

namespace {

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
    ExpectRunEndsWith<EWriteError>(
        Source, "Stream write error. Cannot delete file \"" + Name.string() + "\". Input/output error");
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
    ExpectRunEndsWith<EFCreateError>(Source, CreateRefused(Target, "Device or resource busy"),
                                     "replaced a file another process holds");
    EXPECT_EQ(ReadBytes(Target), (std::vector<uint8_t>{'h', 'e', 'l', 'd'}));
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
            EXPECT_EQ(StringToUtf8(Error.Message()), CreateRefused(Name, "File exists"));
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
    ExpectCreateRefused(Name, "Device or resource busy", "a name in the way was replaced without a turn");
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
        ExpectRunEndsWith<EFCreateError>(Source, CreateRefused(Name, "Device or resource busy"),
                                         "a name in the way was replaced without a turn");
        EXPECT_EQ(ReadBytes(Name), (std::vector<uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 44u + 10u) << "the free name was not made";
    }
}

// A caller that waits in its own way (the window, painting meanwhile)
// tries the folder's hold once at a time. While another holds the folder
// a try holds nothing: once the other has let go, the run takes its own
// turn. The last try leaves the run without a turn, and a try at a free
// folder gives it the turn: either way the run goes on in that hold, the
// folder's lock not asked again.
TEST_F(Faults, AHoldTriedOnceIsKeptByTheRunAndOneNotHadHoldsNothing)
{
    const fs::path Source = Dir / "monster.sou";
    WriteTwoEntries(Source);
    const fs::path Name = Out / "2.wav";
    const THold FolderByFlock = {O_RDONLY | O_DIRECTORY, [](int Fd) { return ::flock(Fd, LOCK_EX) == 0; }};
    const TRestorePosixCalls Restore;
    static int (*RealFlock)(int, int) = Restore.Saved.Flock;
    static struct stat Folder;
    static int FolderLocks;
    ASSERT_EQ(::stat(Out.c_str(), &Folder), 0);
    OsFile::PosixCalls.Flock = [](int Fd, int Operation) {
        struct stat Info;
        if ((Operation & LOCK_EX) && ::fstat(Fd, &Info) == 0 && Info.st_dev == Folder.st_dev &&
            Info.st_ino == Folder.st_ino)
            ++FolderLocks;
        return RealFlock(Fd, Operation);
    };
    const struct {
        const char* What;
        bool HeldElsewhere; // by another process at the try
        bool Last;
        bool Had;           // what the try says
        bool HeldInTheRun;  // by the other still
        bool Turned;        // the run's names made in a turn: the name in the way replaced
        bool LockedInRun;   // the run asks the folder's lock itself
    } Rows[] = {
        {"held elsewhere, a try", true, false, false, false, true, true},
        {"held elsewhere, the last try", true, true, true, true, false, false},
        {"free, a try", false, false, true, false, true, false},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.What);
        fs::remove(Out / "1.wav");
        WriteBytes(Name, {'o', 'l', 'd'});
        std::optional<THeldElsewhere> Holder;
        if (Row.HeldElsewhere) {
            Holder.emplace(Out, FolderByFlock);
            ASSERT_TRUE(Holder->Held());
        }
        // A hold the run never reaches is let go by whoever took it.
        struct TLetGo {
            ~TLetGo() { OsFile::LetGoOfFolder(); }
        } const LetGo;
        EXPECT_EQ(OsFile::TryHoldFolder(IncludeTrailingPathDelimiter(ToString(Out)), Row.Last), Row.Had);
        if (!Row.HeldInTheRun)
            Holder.reset();
        FolderLocks = 0;
        const std::string Ended = [&]() -> std::string {
            try {
                return StringToUtf8(Extractor.Run(ToString(Source), ToString(Out)).back());
            } catch (const EFCreateError& Error) {
                return StringToUtf8(Error.Message());
            }
        }();
        EXPECT_EQ(Ended, Row.Turned ? "All done! 2 files dumped" : CreateRefused(Name, "Device or resource busy"));
        EXPECT_EQ(ReadBytes(Name).size(), Row.Turned ? 44u + 20u : 3u) << "the name in the way";
        EXPECT_EQ(ReadBytes(Out / "1.wav").size(), 44u + 10u) << "the free name was not made";
        EXPECT_EQ(FolderLocks > 0, Row.LockedInRun) << "the folder's lock asked in the run " << FolderLocks << " times";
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
    TChildProcess Child([this, &Source](int, int) {
        if (!WithoutPowerToReadEverything() || ::open(Out.c_str(), O_RDONLY | O_DIRECTORY) >= 0)
            return 3; // the folder is read after all
        try {
            Extractor.Run(ToString(Source), ToString(Out));
            return 1;
        } catch (const EFCreateError& Error) {
            const std::string Want = CreateRefused(Out / "2.wav", "Permission denied");
            return StringToUtf8(Error.Message()) == Want ? 0 : 2;
        }
    });
    const std::optional<int> Status = Child.ExitStatus();
    fs::permissions(Out, fs::perms::owner_all);
    ASSERT_TRUE(Status);
    EXPECT_NE(*Status, 3) << "the run could read the folder";
    EXPECT_NE(*Status, 1) << "replaced a name in the way without a turn";
    EXPECT_EQ(*Status, 0) << "not refused with the folder's words";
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
        ExpectRunEndsWith<EFCreateError>(Source, CreateRefused(Name, Row.Words), "replaced");
        EXPECT_EQ(fs::is_symlink(Name), Row.Link);
        EXPECT_EQ(ReadBytes(Row.Link ? Elsewhere : Name), Theirs);
    }
}

} // namespace
