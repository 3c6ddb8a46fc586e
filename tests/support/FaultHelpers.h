#pragma once
// What the fault tests ask of this process and stand in for.

#include <filesystem>

// Folder there and empty.
void Afresh(const std::filesystem::path& Folder);

// How many of this process's descriptors are open on File.
int OpenDescriptorsOn(const std::filesystem::path& File);

// This process (a child forked for it) without root's power to read and
// search whatever it likes; false where it can't be given up. Only calls
// that are safe after a fork.
bool WithoutPowerToReadEverything();

// Locks that don't hold: what NFS gives a second descriptor of one process,
// or a file system without locks.
int LockNotSupported(int, int);
