#pragma once
// A stream over bytes in memory, for the writer's tests. It records the size
// of every read and write, and can be told to stop taking writes after a
// given number of bytes, the way a full disk does.

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "uStream.h"

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> Bytes) : FBytes(std::move(Bytes)) {}

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(FBytes.size()); }

    const std::vector<uint8_t>& Data() const { return FBytes; }
    std::vector<int32_t> Reads;
    std::vector<int32_t> Writes;
    // Total bytes it will take before every write comes back short.
    int64_t WriteLimit = std::numeric_limits<int64_t>::max();

private:
    std::vector<uint8_t> FBytes;
    int64_t FPosition = 0;
    int64_t FWritten = 0;
};
