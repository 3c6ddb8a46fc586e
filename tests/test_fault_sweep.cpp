// Every call to the system that one extraction makes, failed in turn. A
// clean run over a file of several entries is counted first; then the run
// is made again once for each of its calls and each way that call can
// fail, with only that one call failing. After each run the error has gone
// to whoever shows it (or, for a failed read, the walk ended the way a file
// ending there ends it), every WAVE file left is honest, the speech file is
// unchanged, no handle is left open, and a write that failed never ends in
// "All done!". The same test runs on both halves of the file layer.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HonestWaveFiles.h"
#include "WaveFields.h"
#include "TLineExtractor.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "uExceptions.h"
#include "uOsFile.h"

namespace fs = std::filesystem;

namespace {

enum class TCall { OpenRead, Create, ReadAt, WriteAt, Size, Close, Remove };

const char* NameOf(TCall Call)
{
    switch (Call) {
    case TCall::OpenRead:
        return "open";
    case TCall::Create:
        return "create";
    case TCall::ReadAt:
        return "read";
    case TCall::WriteAt:
        return "write";
    case TCall::Size:
        return "size";
    case TCall::Close:
        return "close";
    case TCall::Remove:
        return "delete";
    }
    return "?";
}

// The system's own codes for a failing disk, a refused access and a file in
// use, set as the system sets them for the calls that report no code.
#ifdef _WIN32
const OsFile::TError Codes[] = {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION};
void SetSystemError(OsFile::TError Code) { SetLastError(static_cast<DWORD>(Code)); }
#else
const OsFile::TError Codes[] = {EIO, ENOSPC, EACCES};
void SetSystemError(OsFile::TError Code) { errno = static_cast<int>(Code); }
#endif

// How the chosen call fails: with a code, or, for a write, by taking half
// of what it was given, after which the disk takes nothing more. With
// RemoveFails every delete of the run fails too, with the same code.
struct TFault {
    size_t At;
    OsFile::TError Code;
    bool Short;
    bool RemoveFails = false;
};

// The table the streams call through during one run: it counts the calls
// and fails the one chosen.
class TSweep {
public:
    explicit TSweep(std::optional<TFault> Fault = std::nullopt) : FFault(Fault), FSaved(OsFile::Calls)
    {
        Active = this;
        OsFile::Calls = {&OpenRead, &Create, &ReadAt, &WriteAt, &Size, &Close, &Remove};
    }
    TSweep(const TSweep&) = delete;
    TSweep& operator=(const TSweep&) = delete;
    ~TSweep()
    {
        OsFile::Calls = FSaved;
        Active = nullptr;
    }

    const std::vector<TCall>& Made() const { return FMade; }
    size_t OpenHandles() const { return FOpen.size(); }
    // Whether the failed close was of a file being written.
    bool FailedCloseOfOutput() const { return FFailedCloseOfOutput; }

private:
    // True when this call is the one to fail.
    bool Failing(TCall Call)
    {
        FMade.push_back(Call);
        return FFault && FFault->At == FMade.size() - 1;
    }

    static OsFile::TOpenResult Opened(OsFile::TOpenResult Result, const String* Output)
    {
        if (Result.Ok) {
            Active->FOpen.insert(Result.Handle);
            if (Output)
                Active->FOutputs[Result.Handle] = *Output;
        }
        return Result;
    }
    static OsFile::TOpenResult OpenRead(const String& FileName)
    {
        if (Active->Failing(TCall::OpenRead))
            return {OsFile::THandle{}, false, Active->FFault->Code};
        return Opened(Active->FSaved.OpenRead(FileName), nullptr);
    }
    static OsFile::TOpenResult Create(const String& FileName)
    {
        if (Active->Failing(TCall::Create))
            return {OsFile::THandle{}, false, Active->FFault->Code};
        return Opened(Active->FSaved.Create(FileName), &FileName);
    }
    static int32_t ReadAt(OsFile::THandle Handle, void* Buffer, int32_t Count, int64_t Offset)
    {
        if (Active->Failing(TCall::ReadAt)) {
            SetSystemError(Active->FFault->Code);
            return -1;
        }
        return Active->FSaved.ReadAt(Handle, Buffer, Count, Offset);
    }
    static int32_t WriteAt(OsFile::THandle Handle, const void* Buffer, int32_t Count, int64_t Offset)
    {
        const bool Fail = Active->Failing(TCall::WriteAt);
        if (Fail && Active->FFault->Short && Count / 2 > 0) {
            Active->FDiskFull = true;
            return Active->FSaved.WriteAt(Handle, Buffer, Count / 2, Offset);
        }
        if (Fail || Active->FDiskFull) {
            SetSystemError(Active->FFault->Code);
            return -1;
        }
        return Active->FSaved.WriteAt(Handle, Buffer, Count, Offset);
    }
    static int64_t Size(OsFile::THandle Handle)
    {
        if (Active->Failing(TCall::Size)) {
            SetSystemError(Active->FFault->Code);
            return -1;
        }
        return Active->FSaved.Size(Handle);
    }
    static bool Close(OsFile::THandle Handle)
    {
        const bool Fail = Active->Failing(TCall::Close);
        Active->FOpen.erase(Handle);
        const auto Output = Active->FOutputs.find(Handle);
        std::optional<String> Name;
        if (Output != Active->FOutputs.end()) {
            Name = Output->second;
            Active->FOutputs.erase(Output);
        }
        // The handle is released either way, as the systems do.
        const bool Closed = Active->FSaved.Close(Handle);
        if (!Fail)
            return Closed;
        Active->FFailedCloseOfOutput = Name.has_value();
        // A close that fails may have lost bytes the system had taken.
        if (Name) {
            std::error_code Ignored;
            const fs::path File(*Name);
            fs::resize_file(File, fs::file_size(File, Ignored) / 2, Ignored);
        }
        SetSystemError(Active->FFault->Code);
        return false;
    }
    static bool Remove(const String& FileName, OsFile::TError& Error)
    {
        Active->FMade.push_back(TCall::Remove);
        if (Active->FFault && Active->FFault->RemoveFails) {
            Error = Active->FFault->Code;
            return false;
        }
        return Active->FSaved.Remove(FileName, Error);
    }

    static inline TSweep* Active = nullptr;
    std::optional<TFault> FFault;
    OsFile::TCalls FSaved;
    std::vector<TCall> FMade;
    std::set<OsFile::THandle> FOpen;
    std::map<OsFile::THandle, String> FOutputs;
    bool FDiskFull = false;
    bool FFailedCloseOfOutput = false;
};

std::set<std::string> FileNames(const fs::path& Folder)
{
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder))
        Names.insert(Entry.path().filename().string());
    return Names;
}

// What one run did: the lines it logged and the error it ended in, if any.
struct TOutcome {
    std::vector<String> Lines;
    std::optional<String> Error;
    bool ReadError = false;
    bool WriteError = false;
    bool OpenError = false;
    bool CreateError = false;
};

TOutcome RunOnce(const fs::path& Source, const fs::path& Out)
{
    TOutcome Outcome;
    TLineExtractor Extractor;
    try {
        Outcome.Lines = Extractor.Run(ToString(Source), ToString(Out));
    } catch (const EFOpenError& E) {
        Outcome.Error = E.Message();
        Outcome.OpenError = true;
    } catch (const EFCreateError& E) {
        Outcome.Error = E.Message();
        Outcome.CreateError = true;
    } catch (const EReadError& E) {
        Outcome.Error = E.Message();
        Outcome.ReadError = true;
    } catch (const EWriteError& E) {
        Outcome.Error = E.Message();
        Outcome.WriteError = true;
    }
    if (Outcome.Error)
        Outcome.Lines = Extractor.Lines();
    EXPECT_TRUE(Extractor.ReaderReleased());
    return Outcome;
}

bool EndsWith(const String& Text, const String& End)
{
    return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

// The files a run left that lie: each must be the clean run's file of the
// same name, or its start under a header that counts exactly that start.
std::vector<std::string> LyingFiles(const fs::path& Out, const fs::path& CleanOut,
                                    const std::vector<uint8_t>& StoodThere = {})
{
    std::vector<std::string> Lying;
    for (const auto& Entry : fs::directory_iterator(Out)) {
        // What stood there before the run and was left as it was.
        if (!Entry.is_regular_file() || Entry.is_symlink())
            continue;
        if (!StoodThere.empty() && ReadBytes(Entry.path()) == StoodThere)
            continue;
        const std::string Name = Entry.path().filename().string();
        const fs::path Clean = CleanOut / Name;
        if (!fs::exists(Clean)) {
            Lying.push_back(Name);
            continue;
        }
        const auto F = ReadBytes(Entry.path()), C = ReadBytes(Clean);
        if (F == C)
            continue;
        const bool Honest = F.size() >= 44 && F.size() <= C.size() && U32(F, 40) == F.size() - 44 &&
                            U32(F, 4) == F.size() - 8;
        bool SameStart = Honest;
        for (size_t I = 0; SameStart && I < F.size(); ++I)
            if ((I < 4 || I >= 8) && (I < 40 || I >= 44))
                SameStart = F[I] == C[I];
        if (!SameStart)
            Lying.push_back(Name);
    }
    return Lying;
}

void SweepOneFile(bool CutShort);

} // namespace

TEST(FaultSweep, EveryCallOfARunFailedInTurnLeavesNoLieBehind)
{
    // Over a whole file, and over one whose last entry's samples are cut
    // short, where what fails after the read error counts too.
    for (const bool CutShort : {false, true}) {
        SCOPED_TRACE(CutShort ? "samples cut short" : "a whole file");
        SweepOneFile(CutShort);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

namespace {

void SweepOneFile(bool CutShort)
{
    TTempDir Dir;
    // More samples than one copy piece, none at all, a terminator, and a
    // last entry that ends the file.
    TSouBuilder Builder;
    Builder.Add({.Samples = Ramp(70000), .Terminator = 0});
    Builder.Add({.Samples = {}});
    Builder.Add({.Samples = Ramp(10, 7), .Terminator = 0});
    Builder.Add({.Samples = Ramp(5, 3)});
    std::vector<uint8_t> Bytes = Builder.Bytes();
    if (CutShort)
        Bytes.resize(Bytes.size() - 2);
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, Bytes);

    const fs::path CleanOut = Dir / "clean";
    fs::create_directory(CleanOut);
    std::vector<TCall> Calls;
    TOutcome Clean;
    {
        TSweep Counting;
        Clean = RunOnce(Source, CleanOut);
        Calls = Counting.Made();
        EXPECT_EQ(Counting.OpenHandles(), 0u);
    }
    if (CutShort) {
        ASSERT_TRUE(Clean.ReadError);
    } else {
        ASSERT_FALSE(Clean.Error);
        ASSERT_EQ(Clean.Lines, std::vector<String>{u"All done! 4 files dumped"});
    }
    const std::set<std::string> CleanNames = FileNames(CleanOut);
    ASSERT_EQ(CleanNames.size(), 4u);
    for (TCall Kind : {TCall::OpenRead, TCall::Create, TCall::ReadAt, TCall::WriteAt, TCall::Size, TCall::Close})
        EXPECT_NE(std::find(Calls.begin(), Calls.end(), Kind), Calls.end()) << NameOf(Kind);
    EXPECT_EQ(std::count(Calls.begin(), Calls.end(), TCall::Remove), 0) << "a clean run deletes nothing";

    int Runs = 0;
    for (size_t At = 0; At < Calls.size(); ++At) {
        std::vector<TFault> Faults;
        for (OsFile::TError Code : Codes)
            Faults.push_back({At, Code, false});
        if (Calls[At] == TCall::WriteAt)
            Faults.push_back({At, Codes[0], true});
        for (size_t F = 0; F < Faults.size(); ++F) {
            const TFault Fault = Faults[F];
            SCOPED_TRACE(std::string("call ") + std::to_string(At) + " (" + NameOf(Calls[At]) + ")" +
                         (Fault.Short ? ", short" : ", code " + std::to_string(Fault.Code)) +
                         (Fault.RemoveFails ? ", and every delete fails" : ""));
            const fs::path Out = Dir / ("out" + std::to_string(++Runs));
            fs::create_directory(Out);
            TSweep Sweep(Fault);
            const TOutcome Outcome = RunOnce(Source, Out);
            ASSERT_GT(Sweep.Made().size(), At) << "the run made fewer calls than the clean one";
            // A run that deletes a file is made again with the delete failing.
            const bool Deleted = std::count(Sweep.Made().begin(), Sweep.Made().end(), TCall::Remove) > 0;
            if (Deleted && !Fault.RemoveFails) {
                TFault Again = Fault;
                Again.RemoveFails = true;
                Faults.push_back(Again);
            }

            switch (Calls[At]) {
            case TCall::OpenRead:
                ASSERT_TRUE(Outcome.OpenError);
                EXPECT_TRUE(EndsWith(*Outcome.Error, OsFile::ErrorText(Fault.Code)));
                break;
            case TCall::Create:
                ASSERT_TRUE(Outcome.CreateError);
                EXPECT_TRUE(EndsWith(*Outcome.Error, OsFile::ErrorText(Fault.Code)));
                break;
            case TCall::ReadAt:
                // A read the system fails is no end of the file.
                EXPECT_TRUE(Outcome.ReadError);
                break;
            case TCall::WriteAt:
                // After the samples ran out, the read error goes on.
                EXPECT_TRUE(Outcome.WriteError || (CutShort && Outcome.ReadError));
                break;
            case TCall::Size:
                EXPECT_TRUE(Outcome.ReadError);
                break;
            case TCall::Remove:
                break;
            case TCall::Close:
                // Nothing is lost when the speech file's close fails.
                if (Sweep.FailedCloseOfOutput())
                    EXPECT_TRUE(Outcome.WriteError || (CutShort && Outcome.ReadError));
                else
                    EXPECT_EQ(Outcome.Lines, Clean.Lines);
                break;
            }
            if (Outcome.Error) {
                for (const String& Line : Outcome.Lines)
                    EXPECT_FALSE(Line.starts_with(u"All done! ")) << "a run that failed said it was done";
            }
            EXPECT_EQ(Sweep.OpenHandles(), 0u);
            EXPECT_EQ(ReadBytes(Source), Bytes) << "the speech file was changed";
            if (!Fault.RemoveFails)
                ExpectHonestWaveFiles(Out);
            // A file the system wouldn't delete may lie, and the error that
            // ends the run names it.
            for (const std::string& Name : LyingFiles(Out, CleanOut)) {
                if (!Fault.RemoveFails) {
                    ADD_FAILURE() << Name << " lies about what it holds";
                    continue;
                }
                ASSERT_TRUE(Outcome.Error);
                const String Said = u"Cannot delete file \"" + OsFile::FullPath(ToString(Out / Name)) + u"\". " +
                                    OsFile::ErrorText(Fault.Code);
                EXPECT_NE(Outcome.Error->find(Said), String::npos)
                    << Name << " lies and the error doesn't say so: " << StringToUtf8(*Outcome.Error);
            }
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    std::printf("%d runs over the %d calls of a clean run:", Runs, static_cast<int>(Calls.size()));
    for (TCall Kind : {TCall::OpenRead, TCall::Create, TCall::ReadAt, TCall::WriteAt, TCall::Size, TCall::Close})
        std::printf(" %d %s", static_cast<int>(std::count(Calls.begin(), Calls.end(), Kind)), NameOf(Kind));
    std::printf("%s\n", CutShort ? ", the samples cut short" : "");
}

} // namespace

#ifndef _WIN32
#include <cstring>
#include <linux/magic.h>
#include <unistd.h>

#include "uOsFilePosix.h"

namespace {

enum class TPosixCall { Open, Fstat, Stat, Lstat, Flock, Fcntl, Unlink, Close, Fstatfs };

constexpr TPosixCall AllPosixCalls[] = {TPosixCall::Open,  TPosixCall::Fstat,  TPosixCall::Stat,
                                       TPosixCall::Lstat, TPosixCall::Flock,  TPosixCall::Fcntl,
                                       TPosixCall::Unlink, TPosixCall::Close, TPosixCall::Fstatfs};

// Where the run is made: as it is here; in a folder on NFS, whose lock
// other machines don't see, so each file is looked at and held as one made
// outside a turn; on a system without /proc.
enum class TWhere { Here, Nfs, NoProc };
constexpr struct {
    TWhere Where;
    const char* Name;
} Wheres[] = {{TWhere::Here, "here"}, {TWhere::Nfs, "on NFS"}, {TWhere::NoProc, "without /proc"}};

const char* NameOf(TPosixCall Call)
{
    switch (Call) {
    case TPosixCall::Open:
        return "open";
    case TPosixCall::Fstat:
        return "fstat";
    case TPosixCall::Stat:
        return "stat";
    case TPosixCall::Lstat:
        return "lstat";
    case TPosixCall::Flock:
        return "flock";
    case TPosixCall::Fcntl:
        return "fcntl";
    case TPosixCall::Unlink:
        return "unlink";
    case TPosixCall::Close:
        return "close";
    case TPosixCall::Fstatfs:
        return "fstatfs";
    }
    return "?";
}

// The same for the system calls inside the file layer's own: counted, and
// the chosen one failed with EIO. Held: a flock refused as another holding
// the file refuses it, before the one failed.
class TPosixSweep {
public:
    explicit TPosixSweep(TWhere Where, std::optional<size_t> FailAt = std::nullopt,
                         std::optional<size_t> Held = std::nullopt)
        : FWhere(Where), FFailAt(FailAt), FHeld(Held), FSaved(OsFile::PosixCalls)
    {
        Active = this;
        OsFile::PosixCalls = {&Open, &Fstat, &Stat, &Lstat, &Flock, &Fcntl, &Unlink, &Close, &Fstatfs};
    }
    TPosixSweep(const TPosixSweep&) = delete;
    TPosixSweep& operator=(const TPosixSweep&) = delete;
    ~TPosixSweep()
    {
        OsFile::PosixCalls = FSaved;
        Active = nullptr;
    }
    const std::vector<TPosixCall>& Made() const { return FMade; }
    // Whether call At was a flock of a folder.
    bool OnFolder(size_t At) const { return FFolderLocks.count(At) != 0; }

private:
    bool Failing(TPosixCall Call)
    {
        FMade.push_back(Call);
        if (FFailAt != FMade.size() - 1)
            return false;
        errno = EIO;
        return true;
    }
    static int Open(const char* Path, int Flags, mode_t Mode)
    {
        if (Active->Failing(TPosixCall::Open))
            return -1;
        if (Active->FWhere == TWhere::NoProc && std::strncmp(Path, "/proc/", 6) == 0) {
            errno = ENOENT;
            return -1;
        }
        return Active->FSaved.Open(Path, Flags, Mode);
    }
    static int Fstat(int Fd, struct stat* Info)
    {
        return Active->Failing(TPosixCall::Fstat) ? -1 : Active->FSaved.Fstat(Fd, Info);
    }
    static int Stat(const char* Path, struct stat* Info)
    {
        return Active->Failing(TPosixCall::Stat) ? -1 : Active->FSaved.Stat(Path, Info);
    }
    static int Lstat(const char* Path, struct stat* Info)
    {
        return Active->Failing(TPosixCall::Lstat) ? -1 : Active->FSaved.Lstat(Path, Info);
    }
    static int Flock(int Fd, int Operation)
    {
        if (struct stat Info; ::fstat(Fd, &Info) == 0 && S_ISDIR(Info.st_mode))
            Active->FFolderLocks.insert(Active->FMade.size());
        if (Active->Failing(TPosixCall::Flock))
            return -1;
        if (Active->FHeld == Active->FMade.size() - 1) {
            errno = EWOULDBLOCK;
            return -1;
        }
        return Active->FSaved.Flock(Fd, Operation);
    }
    static int Fcntl(int Fd, int Command, struct flock* Lock)
    {
        return Active->Failing(TPosixCall::Fcntl) ? -1 : Active->FSaved.Fcntl(Fd, Command, Lock);
    }
    static int Unlink(const char* Path)
    {
        return Active->Failing(TPosixCall::Unlink) ? -1 : Active->FSaved.Unlink(Path);
    }
    static int Close(int Fd)
    {
        // Linux releases the descriptor even when close fails.
        const bool Fail = Active->Failing(TPosixCall::Close);
        const int Result = Active->FSaved.Close(Fd);
        if (!Fail)
            return Result;
        errno = EIO;
        return -1;
    }

    static int Fstatfs(int Fd, struct statfs* Info)
    {
        if (Active->Failing(TPosixCall::Fstatfs) || Active->FSaved.Fstatfs(Fd, Info) != 0)
            return -1;
        if (Active->FWhere == TWhere::Nfs)
            Info->f_type = NFS_SUPER_MAGIC;
        return 0;
    }

    static inline TPosixSweep* Active = nullptr;
    TWhere FWhere;
    std::optional<size_t> FFailAt, FHeld;
    OsFile::TPosixCalls FSaved;
    std::vector<TPosixCall> FMade;
    std::set<size_t> FFolderLocks;
};

size_t OpenDescriptors()
{
    size_t Count = 0;
    for ([[maybe_unused]] const auto& Fd : fs::directory_iterator("/proc/self/fd"))
        ++Count;
    return Count;
}

} // namespace

// Each system call made inside the file layer's opens, creates, closes and
// deletes, failed alone in turn, over a run whose output folder holds a
// symbolic link where a file goes and a file where another goes (so that
// the create must replace them, asking the file whether another holds it):
// the run ends in an error, or ends as the clean run does with its files;
// every file left is the clean run's or its honest start, nothing outside
// the folder changes, the speech file neither, and no descriptor stays open.
// So in a folder of this machine's, in one on NFS, and without /proc.
TEST(FaultSweep, EverySystemCallInsideTheFileLayerFailedAloneInTurn)
{
    TTempDir Dir;
    TSouBuilder Builder;
    Builder.Add({.Samples = Ramp(70000)});
    Builder.Add({.Samples = Ramp(10, 7), .Terminator = 0});
    Builder.Add({.Samples = Ramp(5, 3)});
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, Builder.Bytes());
    const fs::path Outside = Dir / "outside";
    const std::vector<uint8_t> Precious = {'k', 'e', 'e', 'p'};
    for (const auto& Where : Wheres) {
        SCOPED_TRACE(Where.Name);
        // Without /proc the file a link leads to can't be asked, and such a
        // name is refused: a file of a run before stands there instead.
        const auto Prepare = [&](const fs::path& Out) {
            fs::remove_all(Outside);
            fs::create_directory(Outside);
            WriteBytes(Outside / "file", Precious);
            fs::create_directory(Out);
            if (Where.Where == TWhere::NoProc)
                WriteBytes(Out / "2.wav", Precious);
            else
                fs::create_symlink(Outside / "file", Out / "2.wav");
            fs::create_hard_link(Outside / "file", Out / "3.wav");
        };
        const std::string Tag = std::to_string(static_cast<int>(Where.Where));
        const fs::path CleanOut = Dir / ("clean" + Tag);
        Prepare(CleanOut);
        std::vector<TPosixCall> Calls;
        TOutcome Clean;
        {
            const TPosixSweep Counting(Where.Where);
            Clean = RunOnce(Source, CleanOut);
            Calls = Counting.Made();
        }
        ASSERT_FALSE(Clean.Error);
        ASSERT_EQ(Clean.Lines, std::vector<String>{u"All done! 3 files dumped"});
        for (TPosixCall Kind : AllPosixCalls)
            EXPECT_NE(std::find(Calls.begin(), Calls.end(), Kind), Calls.end()) << NameOf(Kind);

        const size_t Descriptors = OpenDescriptors();
        for (size_t At = 0; At < Calls.size(); ++At) {
            SCOPED_TRACE(std::string("call ") + std::to_string(At) + " (" + NameOf(Calls[At]) + ")");
            const fs::path Out = Dir / ("out" + Tag + "_" + std::to_string(At));
            Prepare(Out);
            TOutcome Outcome;
            {
                const TPosixSweep Sweep(Where.Where, At);
                Outcome = RunOnce(Source, Out);
            }
            // A name in the way whose record locks can't be asked is refused.
            if (Calls[At] == TPosixCall::Fcntl) {
                EXPECT_TRUE(Outcome.Error) << "a name in the way that couldn't be asked was replaced";
            }
            if (Outcome.Error) {
                for (const String& Line : Outcome.Lines)
                    EXPECT_FALSE(Line.starts_with(u"All done! ")) << "a run that failed said it was done";
            } else {
                EXPECT_EQ(Outcome.Lines, Clean.Lines);
                EXPECT_EQ(FileNames(Out), FileNames(CleanOut));
            }
            EXPECT_TRUE(LyingFiles(Out, CleanOut, Precious).empty())
                << (Outcome.Error ? StringToUtf8(*Outcome.Error) : "");
            EXPECT_EQ(ReadBytes(Outside / "file"), Precious) << "the file outside was changed";
            EXPECT_EQ(FileNames(Outside).size(), 1u) << "a file appeared outside";
            EXPECT_EQ(ReadBytes(Source), Builder.Bytes()) << "the speech file was changed";
            EXPECT_EQ(OpenDescriptors(), Descriptors) << "a descriptor stayed open";
        }
        std::printf("%s, %d runs:", Where.Name, static_cast<int>(Calls.size()));
        for (TPosixCall Kind : AllPosixCalls)
            std::printf(" %d %s", static_cast<int>(std::count(Calls.begin(), Calls.end(), Kind)), NameOf(Kind));
        std::printf("\n");
    }
}

// A lock refused, as another holding that file refuses it (a file just made
// whose lock another took first, a name in the way another holds), and then
// each call after it failed alone in turn: each run ends in an error, and
// what was made is removed again. A file left is named by the error, with
// the system's words for what kept it from being removed.
TEST(FaultSweep, EachSystemCallAfterALockRefusedFailedAloneInTurn)
{
    TTempDir Dir;
    TSouBuilder Builder;
    Builder.Add({.Samples = Ramp(10)});
    Builder.Add({.Samples = Ramp(20, 3)});
    const fs::path Source = Dir / "monster.sou";
    WriteBytes(Source, Builder.Bytes());
    for (const auto& Where : Wheres) {
        SCOPED_TRACE(Where.Name);
        const std::string Tag = std::to_string(static_cast<int>(Where.Where));
        const fs::path CleanOut = Dir / ("clean" + Tag);
        fs::create_directory(CleanOut);
        std::vector<TPosixCall> Calls;
        std::set<size_t> FolderLocks;
        {
            const TPosixSweep Counting(Where.Where);
            ASSERT_FALSE(RunOnce(Source, CleanOut).Error);
            Calls = Counting.Made();
            for (size_t At = 0; At < Calls.size(); ++At)
                if (Counting.OnFolder(At))
                    FolderLocks.insert(At);
        }
        const size_t Descriptors = OpenDescriptors();
        int Runs = 0;
        for (size_t Held = 0; Held < Calls.size(); ++Held) {
            // A folder's lock refused is waited for: the run goes on.
            if (Calls[Held] != TPosixCall::Flock || FolderLocks.count(Held) != 0)
                continue;
            std::vector<TPosixCall> After;
            {
                const fs::path Out = Dir / ("held" + Tag + "_" + std::to_string(Held));
                fs::create_directory(Out);
                const TPosixSweep Counting(Where.Where, std::nullopt, Held);
                EXPECT_TRUE(RunOnce(Source, Out).Error) << "a lock refused at call " << Held;
                After = Counting.Made();
            }
            for (size_t At = Held + 1; At < After.size(); ++At, ++Runs) {
                SCOPED_TRACE("lock " + std::to_string(Held) + " refused, call " + std::to_string(At) + " (" +
                             NameOf(After[At]) + ") failed");
                const fs::path Out = Dir / ("out" + Tag + "_" + std::to_string(Held) + "_" + std::to_string(At));
                fs::create_directory(Out);
                TOutcome Outcome;
                {
                    const TPosixSweep Sweep(Where.Where, At, Held);
                    Outcome = RunOnce(Source, Out);
                }
                ASSERT_TRUE(Outcome.Error);
                for (const String& Line : Outcome.Lines)
                    EXPECT_FALSE(Line.starts_with(u"All done! ")) << "a run that failed said it was done";
                for (const std::string& Name : LyingFiles(Out, CleanOut)) {
                    const String Said =
                        u"Cannot create file \"" + ToString(Out / Name) + u"\". " + OsFile::ErrorText(EIO);
                    EXPECT_NE(Outcome.Error->find(Said), String::npos)
                        << Name << " was left, and the error doesn't say why: " << StringToUtf8(*Outcome.Error);
                }
                EXPECT_EQ(OpenDescriptors(), Descriptors) << "a descriptor stayed open";
            }
        }
        std::printf("%s: %d runs after a refused lock\n", Where.Name, Runs);
    }
}
#endif
