/*
 * Appends container bytes to one growing vector, so Size before each append is the offset of the
 * next part. Lengths are not checked against the content, which lets a test declare ones that
 * contradict it.
 */
#include "TSouBuilder.h"

TSouBuilder::TSouBuilder(const std::string& Tag)
{
    FBytes.assign(Tag.begin(), Tag.end());
    FBytes.insert(FBytes.end(), {0xDE, 0xAD, 0xBE, 0xEF});
}

TSouOffsets TSouBuilder::Add(const TSouEntry& Entry)
{
    TSouOffsets At{};
    At.Start = Size();
    FBytes.insert(FBytes.end(), Entry.Tag.begin(), Entry.Tag.end());
    // Filler A0 to B2, for the bytes between tag and length.
    for (int I = 0; I < 19; ++I)
        FBytes.push_back(static_cast<uint8_t>(0xA0 + I));
    // Ten samples give N = 12 and, without a terminator, L = 16. An overridden N also shifts the
    // default L.
    const uint32_t N = Entry.BlockLength.value_or(static_cast<uint32_t>(Entry.Samples.size() + 2));
    const auto L = static_cast<uint32_t>(
        Entry.EntryLength.value_or(static_cast<int32_t>(N) + (Entry.Terminator ? 5 : 4)));
    // L is stored high byte first, whereas N below goes low byte first and keeps only its lower 24
    // bits.
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        FBytes.push_back(static_cast<uint8_t>(L >> Shift));
    At.Type = Size();
    FBytes.push_back(Entry.Type);
    At.BlockLength = Size();
    for (int Shift = 0; Shift <= 16; Shift += 8)
        FBytes.push_back(static_cast<uint8_t>(N >> Shift));
    FBytes.push_back(Entry.Rate);
    At.Codec = Size();
    FBytes.push_back(Entry.Codec);
    At.Samples = Size();
    FBytes.insert(FBytes.end(), Entry.Samples.begin(), Entry.Samples.end());
    if (Entry.Terminator)
        FBytes.push_back(*Entry.Terminator);
    At.End = Size();
    return At;
}

TSouBuilder& TSouBuilder::Raw(const std::vector<uint8_t>& Bytes)
{
    FBytes.insert(FBytes.end(), Bytes.begin(), Bytes.end());
    return *this;
}

std::vector<uint8_t> Ramp(size_t Count, uint8_t Start)
{
    std::vector<uint8_t> Samples(Count);
    // Wraps at 256: from Start 0, sample 37 is 259 - 256 = 3.
    for (size_t I = 0; I < Count; ++I)
        Samples[I] = static_cast<uint8_t>(Start + I * 7);
    return Samples;
}
