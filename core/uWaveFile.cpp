#include "uWaveFile.h"

#include "uExceptions.h"
#include "uOsFile.h"

TWaveFile::TWaveFile(const String& FileName, int32_t Channels, int32_t Bits, int32_t Freq)
    : FFileName(FileName), FFile(std::make_unique<TFileStream>(FileName, TFileMode::fmCreate))
{
    try {
        FWave.emplace(FFile.get(), Channels, Bits, Freq);
    } catch (EStreamError& Error) {
        Discard(&Error);
        throw;
    } catch (...) {
        Discard(nullptr);
        throw;
    }
}

TWaveFile::~TWaveFile()
{
    if (FFile && !FinishAndClose())
        Discard(nullptr);
}

void TWaveFile::CopyFrom(TStream& Source, int64_t Count)
{
    try {
        FWave->CopyFrom(Source, Count);
    } catch (EStreamError& Error) {
        // What was written is kept under a header that counts it.
        if (!FinishAndClose())
            Discard(&Error);
        throw;
    }
}

void TWaveFile::Close()
{
    if (FinishAndClose())
        return;
    // The system may have lost bytes it had taken.
    EWriteError Error;
    Discard(&Error);
    throw Error;
}

bool TWaveFile::FinishAndClose() noexcept
{
    bool Honest = false;
    try {
        FWave->Finish();
        Honest = true;
    } catch (...) {
        // Told by the result.
    }
    FWave.reset();
    Honest = FFile->Close() && Honest;
    FFile.reset();
    return Honest;
}

void TWaveFile::Discard(EStreamError* Error) noexcept
{
    FWave.reset();
    FFile.reset(); // closed first: Windows deletes no open file
    OsFile::TError Code = 0;
    if (OsFile::Calls.Remove(FFileName, Code) || !Error)
        return;
    try {
        Error->Append(u". Cannot delete file \"" + OsFile::FullPath(FFileName) + u"\". " + OsFile::ErrorText(Code));
    } catch (...) {
        // Out of memory: the error goes on as it was.
    }
}
