// Faults from outside: sources that are missing, unreadable, folders or cut
// short anywhere; outputs that can't be made; a disk that fills up in the
// middle of an entry. After each the run ends the way the log or the error
// says, files written before are intact, no file claims more than it holds,
// the source is closed again, and the next run on a good file succeeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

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

// Another process holds a file locked for as long as this lives, as a
// second instance holds the WAVE file it writes.
class THeldElsewhere {
public:
    explicit THeldElsewhere(const fs::path& File)
    {
        int Ready[2], Release[2];
        if (::pipe(Ready) != 0 || ::pipe(Release) != 0)
            return;
        FChild = ::fork();
        if (FChild == 0) {
            // Only calls that are safe after a fork.
            ::close(Ready[0]);
            ::close(Release[1]);
            const int Fd = ::open(File.c_str(), O_RDWR | O_CLOEXEC);
            const char Held = Fd >= 0 && ::flock(Fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(Ready[1], &Held, 1);
            char Ignored;
            (void)!::read(Release[0], &Ignored, 1);
            ::_exit(0);
        }
        ::close(Ready[1]);
        ::close(Release[0]);
        FRelease = Release[1];
        char Held = 'n';
        FHeld = ::read(Ready[0], &Held, 1) == 1 && Held == 'y';
        ::close(Ready[0]);
    }
    ~THeldElsewhere()
    {
        if (FRelease >= 0)
            ::close(FRelease);
        if (FChild > 0)
            ::waitpid(FChild, nullptr, 0);
    }
    THeldElsewhere(const THeldElsewhere&) = delete;
    THeldElsewhere& operator=(const THeldElsewhere&) = delete;
    bool Held() const { return FHeld; }

private:
    pid_t FChild = -1;
    int FRelease = -1;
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
    OsFile::PosixCalls.Flock = [](int, int Operation) {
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

// Two instances writing into one folder: while this one replaces a name in
// the way, the other comes for the same name, at each step of the
// replacing: when this one closes what it probed (the other creates its
// file there), and just before this one removes the name (the other finds
// it held). Neither instance's file is ever removed from under it: a file
// created is the file under its name, and the other is refused with the
// system's words.
TEST_F(Faults, AnotherInstanceComingForANameBeingReplacedKeepsItsFileAndTakesNoneOfOurs)
{
    struct TOther {
        OsFile::TOpenResult Result{-1, false, 0};
        bool Tried = false;
    };
    static TOther Other;
    static fs::path Name;
    Name = Out / "2.wav";
    const TRestorePosixCalls Restore;
    static OsFile::TPosixCalls Real;
    Real = Restore.Saved;
    // The other instance, once, with the real calls: a process of its own
    // would make the same ones.
    static const auto ComeForTheName = [] {
        if (Other.Tried)
            return;
        Other.Tried = true;
        const OsFile::TPosixCalls Ours = OsFile::PosixCalls;
        OsFile::PosixCalls = Real;
        Other.Result = OsFile::Create(ToString(Name));
        OsFile::PosixCalls = Ours;
    };
    struct TRow {
        const char* When;
        void (*Install)();
    } const Rows[] = {
        {"as this one closes its probe",
         [] {
             OsFile::PosixCalls.Close = [](int Fd) {
                 const int Result = Real.Close(Fd);
                 ComeForTheName();
                 return Result;
             };
         }},
        {"just before this one removes the name",
         [] {
             OsFile::PosixCalls.Unlink = [](const char* Path) {
                 if (Name == Path)
                     ComeForTheName();
                 return Real.Unlink(Path);
             };
         }},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.When);
        OsFile::PosixCalls = Real;
        fs::remove(Name);
        WriteBytes(Name, {'o', 'l', 'd'});
        Other = {};
        Row.Install();
        const OsFile::TOpenResult Ours = OsFile::Create(ToString(Name));
        OsFile::PosixCalls = Real;
        ASSERT_TRUE(Other.Tried);
        ASSERT_NE(Ours.Ok, Other.Result.Ok) << "one of the two has the name, the other is refused";
        const OsFile::TOpenResult& Holder = Ours.Ok ? Ours : Other.Result;
        struct stat Held, Named;
        ASSERT_EQ(::fstat(Holder.Handle, &Held), 0);
        EXPECT_EQ(Held.st_nlink, 1u) << "the file created was removed from under its holder";
        ASSERT_EQ(::lstat(Name.c_str(), &Named), 0);
        EXPECT_TRUE(Held.st_dev == Named.st_dev && Held.st_ino == Named.st_ino)
            << "the name leads to another file than its holder's";
        const OsFile::TError Refused = Ours.Ok ? Other.Result.Error : Ours.Error;
        EXPECT_TRUE(Refused == EBUSY || Refused == EEXIST) << "refused with " << std::strerror(Refused);
        OsFile::Close(Holder.Handle);
    }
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
    OsFile::PosixCalls.Flock = [](int, int Operation) {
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
    TFileStream Writer(ToString(Writing), TFileMode::fmCreate);
    static int (*RealFstat)(int, struct stat*) = Restore.Saved.Fstat;
    OsFile::PosixCalls.Fstat = [](int Fd, struct stat* Info) {
        std::error_code Ignored;
        if (fs::read_symlink("/proc/self/fd/" + std::to_string(Fd), Ignored) == Writing) {
            errno = EIO;
            return -1;
        }
        return RealFstat(Fd, Info);
    };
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
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, Sou.Bytes());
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
