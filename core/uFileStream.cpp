#include "uFileStream.h"

#include <cstdint>

#include "uExceptions.h"

TFileStream::TFileStream(const String& FileName, TFileMode Mode)
{
    const bool Creating = Mode == TFileMode::fmCreate;
    const OsFile::TOpenResult Opened = Creating ? OsFile::Calls.Create(FileName) : OsFile::Calls.OpenRead(FileName);
    if (!Opened.Ok) {
        String Text = Creating ? u"Cannot create file \"" : u"Cannot open file \"";
        Text.append(OsFile::FullPath(FileName)).append(u"\". ").append(OsFile::ErrorText(Opened.Error));
        if (Creating)
            throw EFCreateError(Text);
        throw EFOpenError(Text);
    }
    FHandle = Opened.Handle;
    FOpen = true;
}

TFileStream::~TFileStream() { Close(); }

bool TFileStream::Close()
{
    if (!FOpen)
        return true;
    FOpen = false;
    return OsFile::Calls.Close(FHandle);
}

int32_t TFileStream::Read(void* Buffer, int32_t Count)
{
    if (Count <= 0 || !FOpen)
        return 0;
    const int32_t Done = OsFile::Calls.ReadAt(FHandle, Buffer, Count, FPosition);
    // A disk that fails is no file that ends: the end reads as nothing,
    // a failure is an error.
    if (Done < 0)
        throw EReadError();
    if (Done == 0)
        return 0;
    FPosition += Done;
    return Done;
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count)
{
    if (Count <= 0 || !FOpen)
        return 0;
    const int32_t Done = OsFile::Calls.WriteAt(FHandle, Buffer, Count, FPosition);
    if (Done <= 0)
        return 0;
    FPosition += Done;
    return Done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    // As the system's seek: anywhere from 0 on, past the end too; before
    // the start fails and leaves the position.
    const int64_t Base = Origin == TSeekOrigin::soBeginning ? 0 : FPosition;
    if (Offset < -Base || (Offset > 0 && Base > INT64_MAX - Offset))
        return -1;
    FPosition = Base + Offset;
    return FPosition;
}

int64_t TFileStream::Size()
{
    const int64_t Result = FOpen ? OsFile::Calls.Size(FHandle) : -1;
    if (Result < 0)
        throw EReadError();
    return Result;
}
