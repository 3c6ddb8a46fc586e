#pragma once
// Every operating-system call the core makes, behind one small interface.
// The POSIX half lives in uOsFile_posix.cpp; a Win32 half sits beside it.
// Nothing here raises: failures come back as codes for the stream layer.

#include <cstdint>

#include "uSysUtils.h"

namespace OsFile {

#ifdef _WIN32
using THandle = void*;
inline constexpr char16_t PathDelim = u'\\';
#else
using THandle = int;
inline constexpr char16_t PathDelim = u'/';
#endif

// Opaque OS error code, turned into text by ErrorText.
using TError = unsigned long;

struct TOpenResult {
    THandle Handle;
    bool Ok;
    TError Error;
};

// An existing file, for reading only; other openers may read and write it,
// but no one may create it anew while it is open.
TOpenResult OpenRead(const String& FileName);
// A file created anew (an existing one is emptied), for reading and writing,
// held exclusively while open. A file that is open, for reading or for
// writing, is refused and left untouched.
TOpenResult Create(const String& FileName);

// Bytes moved, or a negative value when the OS call failed.
int32_t Read(THandle Handle, void* Buffer, int32_t Count);
int32_t Write(THandle Handle, const void* Buffer, int32_t Count);

enum class TOrigin { Beginning, Current, End };
// New position, or -1 when the seek failed (the position is then unchanged).
int64_t Seek(THandle Handle, int64_t Offset, TOrigin Origin);

// Current size of the file, or -1 when it can't be told.
int64_t Size(THandle Handle);

void Close(THandle Handle);

// The absolute form of FileName, with "." and ".." resolved by name.
String FullPath(const String& FileName);
// The operating system's description of the failure, without a line break.
String ErrorText(TError Error);

} // namespace OsFile
