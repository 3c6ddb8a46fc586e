/*
 * Runs OsFile::Create in a forked child whose system calls are wrapped, so that a test can stop it
 * between two of them. The wrappers compare each step with the letter the parent sent last; at a
 * match the child writes 'P' and blocks until the next letter. It writes 'W' before it waits for a
 * folder's lock, and 'D' with three ints at the end. The parent keeps the latest answer as FState,
 * which decides whether another letter may be sent.
 */
#include "TInstance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "TTempDir.h"
#include "uOsFile.h"
#include "uOsFilePosix.h"

namespace {

// The child's side: the system's own calls, stopping at the points.
struct {
    int In, Out;
    char Target;
    bool Removed;
    std::vector<int> Made;
    std::string Name;
    OsFile::TPosixCalls Real;
} C;

void Say(char What)
{
    (void)!::write(C.Out, &What, 1);
}

void Reached(char Point)
{
    // No wrapper reports 'e', so that letter matches nothing and the child runs to its end.
    if (Point != C.Target)
        return;
    // The write and read below may change errno, which the file layer may still need from the call
    // just made.
    const int Saved = errno;
    Say('P');
    if (::read(C.In, &C.Target, 1) != 1)
        ::_exit(1);
    errno = Saved;
}

int Child(const std::filesystem::path& Name, int In, int Out)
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
        // A descriptor in Made is the file this run created, and locking that is not point 'k'.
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
        // Dropped before the close, since the system gives the number out again and an older file
        // could then pass for the one made here.
        C.Made.erase(std::remove(C.Made.begin(), C.Made.end(), Fd), C.Made.end());
        return C.Real.Close(Fd);
    };
    if (::read(C.In, &C.Target, 1) != 1)
        return 1;
    const OsFile::TOpenResult Result = OsFile::Create(ToString(Name));
    const int Told[3] = {Result.Ok ? 1 : 0, static_cast<int>(Result.Error), Result.Handle};
    Say('D');
    (void)!::write(C.Out, Told, sizeof Told);
    // The handle stays open until 'q' or the pipe's end, so that the parent can look at it through
    // /proc.
    char Ignored;
    while (::read(C.In, &Ignored, 1) == 1 && Ignored != 'q') {
    }
    return 0;
}

} // namespace

TInstance::TInstance(const std::filesystem::path& Name)
    : FRun([&Name](int In, int Out) { return Child(Name, In, Out); }, 'q')
{
}

bool TInstance::RunTo(char Point)
{
    // A waiting child gets no letter: it would lie unread in the pipe and be taken as the order at
    // its next stop.
    if (FState == TState::Waiting || FState == TState::Done)
        return FState != TState::Done || Point == 'e';
    FRun.Say(Point);
    Answer();
    return FState != TState::Done || Point == 'e';
}

void TInstance::StepToEnd()
{
    if (FState == TState::Paused)
        RunTo('e');
    else if (FState == TState::Waiting)
        Answer();
}

bool TInstance::Holding(struct stat& Info) const
{
    // Until a result is read FResult[2] is -1, which names no entry, so the answer is false.
    return ::stat(("/proc/" + std::to_string(FRun.Pid()) + "/fd/" + std::to_string(FResult[2])).c_str(), &Info) == 0;
}

void TInstance::Answer()
{
    const std::optional<char> Said = FRun.Hear("the other run said nothing");
    if (Said == 'P')
        FState = TState::Paused;
    else if (Said == 'W')
        FState = TState::Waiting;
    else {
        // A child that said nothing counts as done too, with FResult still 0, 0, -1, so Ok is
        // false.
        FState = TState::Done;
        if (Said && !FRun.Read(FResult, sizeof FResult))
            ADD_FAILURE() << "the other run's result was cut short";
    }
}
