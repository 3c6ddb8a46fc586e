#pragma once
// Little-endian fields of a WAVE file read back from its bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint32_t U32(const std::vector<uint8_t>& B, size_t At)
{
    return B[At] | (B[At + 1] << 8) | (B[At + 2] << 16) | (static_cast<uint32_t>(B[At + 3]) << 24);
}

inline uint16_t U16(const std::vector<uint8_t>& B, size_t At)
{
    return static_cast<uint16_t>(B[At] | (B[At + 1] << 8));
}
