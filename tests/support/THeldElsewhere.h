#pragma once
// Another process holds a file (or a folder) for as long as this lives.

#include <filesystem>

#include "TChildProcess.h"

// How another process holds a file: opened so, then held by Take; Tell,
// where given, answers what the holder sees of it meanwhile.
struct THold {
    int Access;
    bool (*Take)(int Fd);
    char (*Tell)(int Fd) = nullptr;
};
// As a second instance holds the WAVE file it writes.
extern const THold ByFlock;

class THeldElsewhere {
public:
    explicit THeldElsewhere(const std::filesystem::path& File, const THold& How = ByFlock);
    bool Held() const { return FHeld; }
    // The holder's answer, by its Tell; 0 if none came.
    char Told() const;

private:
    mutable TChildProcess FHolder; // lets go once its pipe closes
    bool FHeld = false;
};
