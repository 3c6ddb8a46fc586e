#pragma once
// The system calls the file layer makes, as they were, once this ends: a
// test that stands in for some of them leaves the next test the real ones.

#include "uOsFilePosix.h"

struct TRestorePosixCalls {
    OsFile::TPosixCalls Saved = OsFile::PosixCalls;
    ~TRestorePosixCalls() { OsFile::PosixCalls = Saved; }
};
