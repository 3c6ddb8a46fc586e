#pragma once
// POSIX only: the system calls the file layer makes inside its own calls
// (opening, creating), through one table that holds the system's own. A
// test stands in for them to fail each alone, and to see the layer's
// second guard, the identity check, work on a file system whose locks
// don't hold.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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
    int (*Fstatfs)(int Fd, struct statfs* Info); // which file system a run's folder is on
};
extern TPosixCalls PosixCalls;

} // namespace OsFile
