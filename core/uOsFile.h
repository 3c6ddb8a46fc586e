#pragma once
// Every operating-system call the core makes, behind one small interface.
// The POSIX half lives in uOsFile_posix.cpp; a Win32 half sits beside it.
// Nothing here raises: failures come back as codes for the stream layer.

#include <chrono>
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
// A file created anew, for reading and writing, held exclusively while
// open. Whatever stands under the name is replaced as a name, never
// written through: a link of either kind, a FIFO or a device is removed
// and a new file made in its place. A file that this process is reading
// (on Windows, one that anyone has open), under that name or through a
// link, is refused and left untouched.
TOpenResult Create(const String& FileName);

// Bytes moved at Offset, or a negative value when the OS call failed. The
// stream keeps its own position, so a seek is no call at all.
int32_t ReadAt(THandle Handle, void* Buffer, int32_t Count, int64_t Offset);
int32_t WriteAt(THandle Handle, const void* Buffer, int32_t Count, int64_t Offset);

// Current size of the file, or -1 when it can't be told.
int64_t Size(THandle Handle);

// False when the system reports a failure; the handle is gone either way.
bool Close(THandle Handle);

// Deletes the file of that name; false, with the system's code in Error,
// when the system refused.
bool Remove(const String& FileName, TError& Error);

// A run's hold on the folder it writes into (Folder ends with its
// delimiter, as the names made there begin), from its start to its end:
// every name it makes there is made in one turn of its own, which another
// run into the folder waits for, up to FolderWait. One hold at a time;
// LetGoOfFolder ends it. A hold already in place for Folder (taken by
// TryHoldFolder) is kept: the run goes on in it, without waiting again.
void HoldFolder(const String& Folder);
// The same hold, tried once, for a caller that waits in its own way: true
// once it is in place, with the turn or where the folder takes no turns;
// false, with nothing held, while another holds the folder. Last, once the
// wait is over: the hold is put in place without a turn, as HoldFolder's
// wait running out leaves it, and true.
bool TryHoldFolder(const String& Folder, bool Last);
void LetGoOfFolder();

// How long a run waits at its start for the output folder's turn (another
// run into the folder holds it to its end; a create outside a run, for a
// few calls) before it goes on without it, refusing each name in the way as
// in use: a folder held longer is held by another program, or by a run that
// was stopped. A test that holds the folder shortens it. Windows has no
// turns: nothing is waited for there.
extern std::chrono::milliseconds FolderWait;

// The absolute form of FileName, with "." and ".." resolved by name.
String FullPath(const String& FileName);
// The operating system's description of the failure, without a line break.
String ErrorText(TError Error);

// The calls the file streams make, through one table that holds the
// system's own. A test puts a table of its own in, to count the calls a run
// makes and to make any one of them fail.
struct TCalls {
    TOpenResult (*OpenRead)(const String& FileName);
    TOpenResult (*Create)(const String& FileName);
    int32_t (*ReadAt)(THandle Handle, void* Buffer, int32_t Count, int64_t Offset);
    int32_t (*WriteAt)(THandle Handle, const void* Buffer, int32_t Count, int64_t Offset);
    int64_t (*Size)(THandle Handle);
    bool (*Close)(THandle Handle);
    bool (*Remove)(const String& FileName, TError& Error);
};
extern TCalls Calls;

} // namespace OsFile
