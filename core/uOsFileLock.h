#pragma once
// POSIX only: the advisory lock call the file layer makes, flock by default.
// A test stands in for it to see the layer's second guard, the identity
// check, work on a file system whose locks don't hold.

namespace OsFile {

using TLockCall = int (*)(int Fd, int Operation);
extern TLockCall LockCall;

} // namespace OsFile
