#include "uFileStream.h"

#include "uExceptions.h"

TFileStream::TFileStream(const String& FileName, TFileMode Mode)
{
    const bool Creating = Mode == TFileMode::fmCreate;
    const OsFile::TOpenResult Opened = Creating ? OsFile::Create(FileName) : OsFile::OpenRead(FileName);
    if (!Opened.Ok) {
        String Text = Creating ? u"Cannot create file \"" : u"Cannot open file \"";
        Text.append(OsFile::FullPath(FileName)).append(u"\". ").append(OsFile::ErrorText(Opened.Error));
        if (Creating)
            throw EFCreateError(Text);
        throw EFOpenError(Text);
    }
    FHandle = Opened.Handle;
}

TFileStream::~TFileStream() { OsFile::Close(FHandle); }

int32_t TFileStream::Read(void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    const int32_t Done = OsFile::Read(FHandle, Buffer, Count);
    return Done < 0 ? 0 : Done;
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    const int32_t Done = OsFile::Write(FHandle, Buffer, Count);
    return Done < 0 ? 0 : Done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    return OsFile::Seek(FHandle, Offset,
                        Origin == TSeekOrigin::soBeginning ? OsFile::TOrigin::Beginning : OsFile::TOrigin::Current);
}

int64_t TFileStream::Size() { return OsFile::Size(FHandle); }
