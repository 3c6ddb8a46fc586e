#pragma once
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

#include <sys/stat.h>

#include <filesystem>

#include "TChildProcess.h"

class TInstance {
public:
    explicit TInstance(const std::filesystem::path& Name);

    // Runs it on to Point; false if it ended before. One that waits for
    // the folder goes on by itself.
    bool RunTo(char Point);
    // Takes its next step towards its end: asked to go on where it stopped,
    // its next answer awaited where it waits for the folder.
    void StepToEnd();
    bool Paused() const { return FState == TState::Paused; }
    bool Done() const { return FState == TState::Done; }
    bool Ok() const { return FResult[0] != 0; }
    int Error() const { return FResult[1]; }
    // What it holds as the file it made, seen from here.
    bool Holding(struct stat& Info) const;

private:
    enum class TState { Paused, Waiting, Done };

    // One answer, awaited once.
    void Answer();

    TChildProcess FRun; // told 'q' to end: another instance's child holds its pipe too
    TState FState = TState::Paused;
    int FResult[3] = {0, 0, -1};
};
