#pragma once
// While one of these lives, the disk is full for the files created whose
// name ends in a given way (every file, by default): each write the file
// streams make to them fails as the system fails it, with nothing taken.
// It goes through the file layer's table of calls, so no file outside the
// test's own is ever reached.

#include <set>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#include "uOsFile.h"

class TFullDisk {
public:
    explicit TFullDisk(String Ending = {}) : FSaved(OsFile::Calls)
    {
        Saved() = FSaved;
        EndingOf() = std::move(Ending);
        Full().clear();
        OsFile::Calls.Create = &Create;
        OsFile::Calls.WriteAt = &WriteAt;
        OsFile::Calls.Close = &Close;
    }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;
    ~TFullDisk() { OsFile::Calls = FSaved; }

private:
    static OsFile::TCalls& Saved()
    {
        static OsFile::TCalls Calls;
        return Calls;
    }
    static String& EndingOf()
    {
        static String Ending;
        return Ending;
    }
    static std::set<OsFile::THandle>& Full()
    {
        static std::set<OsFile::THandle> Handles;
        return Handles;
    }
    static OsFile::TOpenResult Create(const String& FileName)
    {
        const OsFile::TOpenResult Result = Saved().Create(FileName);
        if (Result.Ok && FileName.ends_with(EndingOf()))
            Full().insert(Result.Handle);
        return Result;
    }
    static int32_t WriteAt(OsFile::THandle Handle, const void* Buffer, int32_t Count, int64_t Offset)
    {
        if (!Full().count(Handle))
            return Saved().WriteAt(Handle, Buffer, Count, Offset);
#ifdef _WIN32
        SetLastError(ERROR_DISK_FULL);
#else
        errno = ENOSPC;
#endif
        return -1;
    }
    static bool Close(OsFile::THandle Handle)
    {
        Full().erase(Handle);
        return Saved().Close(Handle);
    }

    OsFile::TCalls FSaved;
};
