#pragma once
// One output WAVE file: the file created anew, with a writer laid over it.
// A file is kept only while its header counts exactly the bytes after it:
// one whose provisional header, final header or close failed is deleted
// again, so that no file left behind lies about what it holds.

#include <memory>
#include <optional>

#include "uFileStream.h"
#include "uSysUtils.h"
#include "uWaveWriter.h"

class TWaveFile {
public:
    // Creates the file and writes the provisional header; raises
    // EFCreateError, or EWriteError after deleting the file again.
    TWaveFile(const String& FileName, int32_t Channels, int32_t Bits, int32_t Freq);
    TWaveFile(const TWaveFile&) = delete;
    TWaveFile& operator=(const TWaveFile&) = delete;
    // When an error unwinds past an open file: the header is rewritten to
    // count what was written and the file closed, or, if either fails, the
    // file is deleted.
    ~TWaveFile();

    TWaveStream& Wave() { return *FWave; }

    // Rewrites the header with the final sizes, releases the writer and
    // closes the file; raises EWriteError after deleting the file when any
    // of that fails.
    void Close();

private:
    void Discard() noexcept;

    String FFileName;
    std::unique_ptr<TFileStream> FFile;
    std::optional<TWaveStream> FWave;
};
