#include "uWaveFile.h"

#include "uExceptions.h"
#include "uOsFile.h"

TWaveFile::TWaveFile(const String& FileName, int32_t Channels, int32_t Bits, int32_t Freq)
    : FFileName(FileName), FFile(std::make_unique<TFileStream>(FileName, TFileMode::fmCreate))
{
    try {
        FWave.emplace(FFile.get(), Channels, Bits, Freq);
    } catch (...) {
        Discard();
        throw;
    }
}

TWaveFile::~TWaveFile()
{
    if (!FFile)
        return; // closed, or deleted already
    bool Honest = false;
    try {
        FWave->Finish();
        Honest = true;
    } catch (...) {
        // The error already unwinding is the one that gets reported.
    }
    FWave.reset();
    Honest = FFile->Close() && Honest;
    FFile.reset();
    if (!Honest)
        OsFile::Remove(FFileName);
}

void TWaveFile::Close()
{
    try {
        FWave->Finish();
    } catch (...) {
        Discard();
        throw;
    }
    FWave.reset();
    const bool Closed = FFile->Close();
    FFile.reset();
    if (!Closed) {
        // The system may have lost bytes it had taken.
        OsFile::Remove(FFileName);
        throw EWriteError();
    }
}

void TWaveFile::Discard() noexcept
{
    FWave.reset();
    FFile.reset(); // closed first: Windows deletes no open file
    OsFile::Remove(FFileName);
}
