#pragma once
// Another process for a test to step: a child forked to run a function,
// with a pipe each way. The parent says a byte and hears one, reads a
// block, and waits for the child's exit status. When this goes the child
// is told to end (by a byte, where given, and by its pipe closing) and
// waited for.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class TChildProcess {
public:
    // Body runs in the child with the ends it reads from (In) and writes to
    // (Out); what it returns is the child's exit status. Between the fork
    // and Body only calls that are safe after a fork are made.
    explicit TChildProcess(const std::function<int(int In, int Out)>& Body, char Farewell = 0);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    bool Say(char What) const;
    // The child's next byte. One that says nothing within a minute hangs:
    // that fails the test and the child is killed. One that ends first
    // fails the test too. Silence names what was awaited.
    std::optional<char> Hear(const std::string& Silence);
    // Size bytes into Into, under the same deadline; false if cut short.
    bool Read(void* Into, size_t Size);
    // The child's exit status once it has ended; none if a signal ended it.
    std::optional<int> ExitStatus();

private:
    bool Awaited();
    void Kill();

    pid_t FPid = -1;
    int FToChild = -1, FFromChild = -1;
    char FFarewell;
    bool FKilled = false, FReaped = false;
    int FStatus = 0;
};
