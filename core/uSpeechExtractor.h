#pragma once
// The walk over a speech container and the conversion of its voice entries
// into numbered WAVE files.
//
// The container, as the walk reads it (offsets in bytes):
//
//   0   4  "SOU "                 else the walk stops at once
//   4   4  (not interpreted)
//   8   …  voice entries, one after another, to the end of the file
//
// A voice entry (offsets from its first byte):
//
//   0   4  "SBL "                 else the walk stops
//   4  19  (not interpreted)
//  23   4  entry length L, signed, big-endian
//  27   1  block type             only 1 (sound data) is converted
//  28   3  block length N, little-endian: rate + codec + samples
//  31   1  rate byte r            rate = 1,000,000 / (256 - r), see RateOf
//  32   1  codec byte             only 0 (unsigned 8-bit PCM) is converted
//  33 N-2  samples, one channel
// 31+N  1  terminator, present only when N + 4 < L; should be 0
//
// Bytes 27 on are a sound-data block of the Creative Voice format without
// that format's file header. The next entry is taken to start right after
// the last byte the walk consumed: L never moves the walk, so an entry left
// half-read makes the next tag read land inside it, and the walk stops there.
//
// Problems in the file's contents become log lines; errors of the streams
// (a file that can't be opened or created, samples cut short, a full disk)
// pass through unchanged, after every open file has been released.

#include <cstdint>
#include <memory>

#include "uFileReader.h"
#include "uSysUtils.h"

class TSpeechExtractor {
public:
    virtual ~TSpeechExtractor() = default;

    // Sample rate for a rate byte; ties round to even (128 gives 7812).
    static int32_t RateOf(uint8_t RateByte);

protected:
    // Walks SourceFile and writes its entries into DestFolder (not empty).
    // True when the walk reached the end of the file and logged "All
    // done!", false when it stopped early at a missing tag.
    bool ExtractAll();
    // Converts the entry whose block type byte the reader is at; leaves the
    // reader after the last byte it consumed.
    void ExtractEntry(int32_t EntryLength, const String& FileName);

    // Appends one line to wherever the log goes.
    virtual void Log(const String& Text) = 0;

    String SourceFile;
    String DestFolder;
    // The reader on SourceFile during a run, nothing outside one.
    std::unique_ptr<TExplorerFileStream> MonsterFile;
};
