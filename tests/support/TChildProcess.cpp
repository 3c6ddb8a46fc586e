/*
 * Forks a child with a pipe each way and keeps the parent from waiting for ever on its words. If a
 * pipe or the fork fails, the parent's descriptors stay -1 and the later calls report failure.
 * Hear and Read both wait through Awaited, but only Hear fails the test and kills the child.
 * ExitStatus and the destructor share FReaped, so a child already waited for isn't waited for
 * again.
 */
#include "TChildProcess.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long a child may take to say its next word: far past any step's
// length, so only one that hangs reaches it.
constexpr int Deadline = 60000; // ms

} // namespace

TChildProcess::TChildProcess(const std::function<int(int In, int Out)>& Body, char Farewell)
    : FFarewell(Farewell)
{
    int ToChild[2], FromChild[2];
    if (::pipe(ToChild) != 0)
        return;
    if (::pipe(FromChild) != 0) {
        ::close(ToChild[0]);
        ::close(ToChild[1]);
        return;
    }
    FPid = ::fork();
    if (FPid == 0) {
        ::close(ToChild[1]);
        ::close(FromChild[0]);
        // Stands if Body throws, so that the exit still tells of a failure.
        int Status = 125;
        // Nothing thrown in the child may unwind into the test that forked it.
        try {
            Status = Body(ToChild[0], FromChild[1]);
        } catch (...) {
        }
        ::_exit(Status);
    }
    ::close(ToChild[0]);
    ::close(FromChild[1]);
    if (FPid < 0) {
        ::close(ToChild[1]);
        ::close(FromChild[0]);
        return;
    }
    FToChild = ToChild[1];
    FFromChild = FromChild[0];
}

TChildProcess::~TChildProcess()
{
    // The pipe is closed before the wait: a child blocked in a read ends only once the byte or the
    // pipe's end reaches it.
    if (FToChild >= 0) {
        if (FFarewell && !FKilled && !FReaped)
            (void)!::write(FToChild, &FFarewell, 1);
        ::close(FToChild);
    }
    if (FPid > 0 && !FReaped)
        ::waitpid(FPid, nullptr, 0);
    if (FFromChild >= 0)
        ::close(FFromChild);
}

bool TChildProcess::Say(char What) const
{
    return FToChild >= 0 && ::write(FToChild, &What, 1) == 1;
}

std::optional<char> TChildProcess::Hear(const std::string& Silence)
{
    char Said = 0;
    if (Awaited() && ::read(FFromChild, &Said, 1) == 1)
        return Said;
    ADD_FAILURE() << Silence;
    Kill();
    return std::nullopt;
}

bool TChildProcess::Read(void* Into, size_t Size)
{
    auto* At = static_cast<char*>(Into);
    while (Size > 0) {
        // A pipe may give less than was asked: with 12 bytes wanted and 8 got, 4 are left for the
        // next round, which has a deadline of its own.
        const ssize_t Got = Awaited() ? ::read(FFromChild, At, Size) : -1;
        if (Got <= 0)
            return false;
        At += Got;
        Size -= static_cast<size_t>(Got);
    }
    return true;
}

std::optional<int> TChildProcess::ExitStatus()
{
    if (FPid <= 0)
        return std::nullopt;
    if (!FReaped) {
        if (::waitpid(FPid, &FStatus, 0) != FPid)
            return std::nullopt;
        FReaped = true;
    }
    if (!WIFEXITED(FStatus))
        return std::nullopt;
    return WEXITSTATUS(FStatus);
}

// Something to read (or the pipe's end) within the deadline.
bool TChildProcess::Awaited()
{
    if (FFromChild < 0)
        return false;
    // A closed pipe also makes poll return 1; the read that follows then gets 0.
    pollfd Wait = {FFromChild, POLLIN, 0};
    return ::poll(&Wait, 1, Deadline) == 1;
}

void TChildProcess::Kill()
{
    if (FPid > 0 && !FReaped && !FKilled) {
        ::kill(FPid, SIGKILL);
        FKilled = true;
    }
}
