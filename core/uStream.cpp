#include "uStream.h"

#include <algorithm>
#include <limits>

#include "uExceptions.h"

int64_t TStream::Seek(int64_t, TSeekOrigin) { return -1; }

int64_t TStream::Size() { return -1; }

namespace {
constexpr int64_t MaxPiece = std::numeric_limits<int32_t>::max();
}

void TStream::ReadBuffer(void* Buffer, int64_t Count)
{
    auto* Dest = static_cast<unsigned char*>(Buffer);
    while (Count > 0) {
        const int32_t Done = Read(Dest, static_cast<int32_t>(std::min(Count, MaxPiece)));
        if (Done <= 0)
            throw EReadError();
        Dest += Done;
        Count -= Done;
    }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count)
{
    const auto* Source = static_cast<const unsigned char*>(Buffer);
    while (Count > 0) {
        const int32_t Done = Write(Source, static_cast<int32_t>(std::min(Count, MaxPiece)));
        if (Done <= 0)
            throw EWriteError();
        Source += Done;
        Count -= Done;
    }
}
