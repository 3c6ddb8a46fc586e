/*
 * Serves reads and writes from one byte vector at a shared position, recording each requested size
 * before deciding how much to move.
 */
#include "TMemoryStream.h"

#include <algorithm>
#include <cstring>

int32_t TMemoryStream::Read(void* Buffer, int32_t Count)
{
    Reads.push_back(Count);
    const int64_t Left = Size() - FPosition;
    if (Count <= 0 || Left <= 0)
        return 0;
    const auto Done = static_cast<int32_t>(std::min<int64_t>(Count, Left));
    std::memcpy(Buffer, FBytes.data() + FPosition, static_cast<size_t>(Done));
    FPosition += Done;
    return Done;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count)
{
    Writes.push_back(Count);
    // With WriteLimit 10 and 8 bytes already taken, a request for 5 takes 2 and the next takes
    // none.
    const auto Done = static_cast<int32_t>(std::clamp<int64_t>(WriteLimit - FWritten, 0, Count));
    if (Done <= 0)
        return 0;
    // After a seek past the end, the resize fills the gap with zeros.
    if (FPosition + Done > Size())
        FBytes.resize(static_cast<size_t>(FPosition + Done));
    std::memcpy(FBytes.data() + FPosition, Buffer, static_cast<size_t>(Done));
    FPosition += Done;
    FWritten += Done;
    return Done;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    const int64_t Target = Origin == TSeekOrigin::soBeginning ? Offset : FPosition + Offset;
    if (Target < 0)
        return -1;
    // Positions past the end are accepted; Read returns 0 there.
    FPosition = Target;
    return FPosition;
}
