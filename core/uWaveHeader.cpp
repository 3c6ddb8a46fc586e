/*
 * Derives the dependent format fields from channels, bits and rate, then lays all fields out in
 * file order. Make leaves totallen and datalen at their no-data defaults, so whoever adds data has
 * to raise both before calling Bytes again.
 */
#include "uWaveHeader.h"

#include <cstddef>

TWaveHeader TWaveHeader::Make(int32_t Channels, int32_t Bits, int32_t Freq)
{
    TWaveHeader Header;
    Header.wChannels = static_cast<uint16_t>(Channels);
    Header.dwSamplesPerSec = static_cast<uint32_t>(Freq);
    // Integer division on purpose: 12-bit stereo has a block of 2, not 4.
    Header.wBlockAlign = static_cast<uint16_t>(Channels * (Bits / 8));
    Header.dwAvgBytesPerSec = static_cast<uint32_t>(Header.wBlockAlign) * static_cast<uint32_t>(Freq);
    Header.wBitsPerSample = static_cast<uint16_t>(Bits);
    return Header;
}

std::array<uint8_t, TWaveHeader::Size> TWaveHeader::Bytes() const
{
    std::array<uint8_t, Size> Out{};
    std::size_t At = 0;
    const auto Tag = [&](const char (&Text)[4]) {
        for (char Char : Text)
            Out[At++] = static_cast<uint8_t>(Char);
    };
    // Shifting makes the low byte come first on any host: 16 in 4 bytes becomes 10 00 00 00 in
    // hex.
    const auto Number = [&](uint32_t Value, int Width) {
        for (int I = 0; I < Width; ++I)
            Out[At++] = static_cast<uint8_t>(Value >> (8 * I));
    };
    // The order of these calls is the file layout, and their widths must add up to Size.
    Tag(riff);
    Number(totallen, 4);
    Tag(wave);
    Tag(fmt);
    Number(wavelen, 4);
    Number(wFormatTag, 2);
    Number(wChannels, 2);
    Number(dwSamplesPerSec, 4);
    Number(dwAvgBytesPerSec, 4);
    Number(wBlockAlign, 2);
    Number(wBitsPerSample, 2);
    Tag(data);
    Number(datalen, 4);
    return Out;
}
