#pragma once
// A stream over an operating-system file, opened by name.

#include "uOsFile.h"
#include "uStream.h"
#include "uSysUtils.h"

enum class TFileMode {
    // An existing file, read only; others may read and write it meanwhile.
    fmOpenRead,
    // A file created anew for reading and writing, replacing one of the same
    // name, shared with no one while open.
    fmCreate,
};

class TFileStream : public TStream {
public:
    // Raises EFOpenError or EFCreateError with the file's full path and the
    // system's description of the failure.
    TFileStream(const String& FileName, TFileMode Mode);
    ~TFileStream() override;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Raises EReadError when the system can't tell it: a walk that took an
    // unknown size for the end would report a whole file it never read.
    int64_t Size() override;

    // Closes the file now rather than at destruction; false when the system
    // reports a failure, which for a file written may mean lost bytes.
    // Nothing can be read or written afterwards.
    bool Close();

private:
    OsFile::THandle FHandle;
    bool FOpen = false;
    // Where the next read or write happens; seeking past the end is allowed.
    int64_t FPosition = 0;
};
