#pragma once
// The canonical 44-byte header of a PCM RIFF/WAVE file:
//
//   offset size field             value
//        0    4 riff              "RIFF"
//        4    4 totallen          36 + data bytes (everything after this field)
//        8    4 wave              "WAVE"
//       12    4 fmt               "fmt "
//       16    4 wavelen           16 (the format fields that follow)
//       20    2 wFormatTag        1 (PCM)
//       22    2 wChannels         channels
//       24    4 dwSamplesPerSec   sample rate
//       28    4 dwAvgBytesPerSec  wBlockAlign * rate
//       32    2 wBlockAlign       channels * (bits div 8)
//       34    2 wBitsPerSample    bits
//       36    4 data              "data"
//       40    4 datalen           data bytes
//
// All numbers little-endian; no pad byte follows odd data and none is counted.

#include <array>
#include <cstdint>

struct TWaveHeader {
    static constexpr int Size = 44;
    // What follows totallen when there is no data: "WAVE" + fmt chunk + data chunk head.
    static constexpr uint32_t EmptyTotalLen = 4 + (8 + 16) + 8;

    char riff[4] = {'R', 'I', 'F', 'F'};
    uint32_t totallen = EmptyTotalLen;
    char wave[4] = {'W', 'A', 'V', 'E'};
    char fmt[4] = {'f', 'm', 't', ' '};
    uint32_t wavelen = 16;
    uint16_t wFormatTag = 1;
    uint16_t wChannels = 0;
    uint32_t dwSamplesPerSec = 0;
    uint32_t dwAvgBytesPerSec = 0;
    uint16_t wBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    char data[4] = {'d', 'a', 't', 'a'};
    uint32_t datalen = 0;

    static TWaveHeader Make(int32_t Channels, int32_t Bits, int32_t Freq);

    // The header as it stands in the file, whatever the host's byte order.
    std::array<uint8_t, Size> Bytes() const;
};
