#pragma once
// Builds speech container files byte by byte for the tests and the
// benchmark, remembering where each entry's parts landed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TSouEntry {
    std::vector<uint8_t> Samples{};
    uint8_t Rate = 165;
    uint8_t Type = 1;
    uint8_t Codec = 0;
    std::string Tag = "SBL ";
    // Defaults to the samples plus rate and codec bytes.
    std::optional<uint32_t> BlockLength{};
    // Defaults to N + 5 with a terminator, N + 4 without.
    std::optional<int32_t> EntryLength{};
    // Written after the samples when set.
    std::optional<uint8_t> Terminator{};
};

// Where an appended entry's bytes went, as file offsets.
struct TSouOffsets {
    int64_t Start;
    int64_t Type;
    int64_t BlockLength;
    int64_t Codec;
    int64_t Samples;
    int64_t End;
};

class TSouBuilder {
public:
    // Starts with the 8-byte head: the tag and four uninterpreted bytes.
    explicit TSouBuilder(const std::string& Tag = "SOU ");

    TSouOffsets Add(const TSouEntry& Entry);
    TSouBuilder& Raw(const std::vector<uint8_t>& Bytes);

    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    int64_t Size() const { return static_cast<int64_t>(FBytes.size()); }

private:
    std::vector<uint8_t> FBytes;
};

// Samples of a simple ramp, so that misplaced bytes show.
std::vector<uint8_t> Ramp(size_t Count, uint8_t Start = 0);
