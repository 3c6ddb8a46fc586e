#include "uWaveWriter.h"

#include <algorithm>
#include <memory>

#include "uExceptions.h"

namespace {
// The most data the 32-bit totallen can account for.
constexpr uint64_t MaxDataLen = 0xFFFFFFFFull - TWaveHeader::EmptyTotalLen;
} // namespace

TWaveStream::TWaveStream(TStream* Dest, int32_t Channels, int32_t Bits, int32_t Freq)
    : FDest(Dest), FStartOfs(Dest->Position()), FWaveHeader(TWaveHeader::Make(Channels, Bits, Freq))
{
    // Straight to the destination: the header is never counted as data.
    const auto Bytes = FWaveHeader.Bytes();
    FDest->WriteBuffer(Bytes.data(), Bytes.size());
}

TWaveStream::~TWaveStream()
{
    if (FFinishTried)
        return;
    try {
        Finish();
    } catch (...) {
        // Already unwinding from the error that matters; this one has no
        // one to go to.
    }
}

int32_t TWaveStream::Read(void*, int32_t) { return 0; }

int32_t TWaveStream::Write(const void* Buffer, int32_t Count)
{
    WriteBuffer(Buffer, Count);
    return Count;
}

void TWaveStream::WriteBuffer(const void* Buf, int32_t Size)
{
    if (Size <= 0)
        return;
    if (FWaveHeader.datalen + static_cast<uint64_t>(Size) > MaxDataLen)
        throw EWriteError();
    const auto* Source = static_cast<const uint8_t*>(Buf);
    while (Size > 0) {
        // One Write per piece in practice; a short one is asked again for
        // the rest, and one that takes nothing means the disk is full.
        const int32_t Done = FDest->Write(Source, Size);
        if (Done <= 0)
            throw EWriteError();
        FWaveHeader.datalen += static_cast<uint32_t>(Done);
        FWaveHeader.totallen += static_cast<uint32_t>(Done);
        Source += Done;
        Size -= Done;
    }
}

int64_t TWaveStream::CopyFrom(TStream& Source, int64_t Count)
{
    if (Count <= 0)
        return 0;
    const int64_t Piece = std::min<int64_t>(Count, CopyPieceSize);
    const auto Buffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(Piece));
    for (int64_t Left = Count; Left > 0;) {
        const auto N = static_cast<int32_t>(std::min(Piece, Left));
        Source.ReadBuffer(Buffer.get(), N);
        WriteBuffer(Buffer.get(), N);
        Left -= N;
    }
    return Count;
}

void TWaveStream::Finish()
{
    FFinishTried = true;
    const int64_t Here = FDest->Position();
    if (FDest->Seek(FStartOfs, TSeekOrigin::soBeginning) != FStartOfs)
        throw EWriteError();
    const auto Bytes = FWaveHeader.Bytes();
    FDest->WriteBuffer(Bytes.data(), Bytes.size());
    FDest->SetPosition(Here);
}
