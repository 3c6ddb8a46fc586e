#pragma once
// One output WAVE file: the file created anew, with a writer laid over it.
// A file is kept only while its header counts exactly the bytes after it:
// one whose provisional header, final header or close failed is deleted
// again, so that no file left behind lies about what it holds. Where the
// system won't delete it, the error that ends the run says so.

#include <cstdint>
#include <memory>
#include <optional>

#include "uFileStream.h"
#include "uSysUtils.h"
#include "uWaveWriter.h"

class EStreamError;

class TWaveFile {
public:
    // Creates the file and writes the provisional header; raises
    // EFCreateError, or EWriteError after deleting the file again.
    TWaveFile(const String& FileName, int32_t Channels, int32_t Bits, int32_t Freq);
    TWaveFile(const TWaveFile&) = delete;
    TWaveFile& operator=(const TWaveFile&) = delete;
    // A file neither closed nor given up is closed as Close does, quietly.
    ~TWaveFile();

    // Copies Count samples from Source. When that fails, the header is
    // rewritten to count what was written and the file closed, or, if
    // either fails, the file is deleted; then the error goes on.
    void CopyFrom(TStream& Source, int64_t Count);

    // Rewrites the header with the final sizes, releases the writer and
    // closes the file; raises EWriteError after deleting the file when any
    // of that fails.
    void Close();

private:
    // The final header, then the close; false when either failed. The
    // writer and the file are released either way.
    bool FinishAndClose() noexcept;
    // Releases the writer and the file and deletes it. A file the system
    // won't delete is named in Error, when there is one to carry it.
    void Discard(EStreamError* Error) noexcept;

    String FFileName;
    std::unique_ptr<TFileStream> FFile;
    std::optional<TWaveStream> FWave;
};
