#pragma once
// POSIX only: the system calls the file layer makes inside its own calls
// (opening, creating), through one table that holds the system's own. A
// test stands in for them to fail each alone, and to see the layer's
// second guard, the identity check, work on a file system whose locks
// don't hold.

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace OsFile {

struct TPosixCalls {
    int (*Open)(const char* Path, int Flags, mode_t Mode);
    int (*Fstat)(int Fd, struct stat* Info);
    int (*Stat)(const char* Path, struct stat* Info);  // follows a link
    int (*Lstat)(const char* Path, struct stat* Info); // doesn't
    int (*Flock)(int Fd, int Operation);
    int (*Fcntl)(int Fd, int Command, struct flock* Lock); // asks a record lock
    int (*Unlink)(const char* Path);
    int (*Close)(int Fd);
};
extern TPosixCalls PosixCalls;

// How long a run waits for its turn at the output folder's lock (a turn
// lasts a few calls) before it refuses the name as in use: a folder held
// longer is held by another program, or by a run that was stopped. A test
// that holds the folder shortens it.
extern std::chrono::milliseconds FolderWait;

} // namespace OsFile
