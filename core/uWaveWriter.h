#pragma once
// A write-only stream that turns the bytes written through it into a WAVE
// file on its destination: a provisional header (no data) goes out at
// creation, every byte written is passed on and counted, and Finish goes back
// and rewrites the header with the final sizes.
//
// Call Finish on the normal path: it is where a failed header write shows up
// as EWriteError. When an error unwinds past an unfinished writer, its
// destructor still rewrites the header so that it counts what was written,
// but has nowhere to report a failure.
//
// The writer does not own its destination and keeps no buffer of its own.

#include <cstdint>

#include "uStream.h"
#include "uWaveHeader.h"

class TWaveStream : public TStream {
public:
    // Largest piece CopyFrom moves at once.
    static constexpr int32_t CopyPieceSize = 61440;

    // Writes the provisional header at Dest's current position; raises
    // EWriteError when Dest takes less than all of it.
    TWaveStream(TStream* Dest, int32_t Channels, int32_t Bits, int32_t Freq);
    ~TWaveStream() override;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;

    // Passes Size bytes on to the destination and counts them. Raises
    // EWriteError when the destination takes less, after counting what it
    // took, or when the data would outgrow the header's 32-bit sizes.
    void WriteBuffer(const void* Buf, int32_t Size);
    // Copies exactly Count bytes from Source's position, in pieces of at most
    // CopyPieceSize; raises EReadError when Source runs dry first. A Count of
    // 0 or less copies nothing. Returns Count.
    int64_t CopyFrom(TStream& Source, int64_t Count);

    // Rewrites the header with the final sizes and puts the destination's
    // position back; raises EWriteError when that fails. It is tried once:
    // the destructor does not try again after a failure.
    void Finish();

    const TWaveHeader& Header() const { return FWaveHeader; }

private:
    TStream* FDest;
    int64_t FStartOfs;
    TWaveHeader FWaveHeader;
    bool FFinishTried = false;
};
