#pragma once
// A read-only file stream with the primitive reads binary layouts need:
// unsigned integers of 1, 2, 3, 4 and 8 bytes in either byte order,
// four-character tags and fixed-length texts.
//
// No read checks how many bytes arrived: bytes the file didn't have (its end
// came first, or the OS read failed) read as 0, and the position moves only
// over the bytes that were there. A tag cut short therefore holds a
// character 0, which no real tag does.

#include <cstdint>

#include "uFileStream.h"

class TExplorerFileStream : public TFileStream {
public:
    // Opens an existing file for reading only (others may go on reading
    // and writing it); raises EFOpenError.
    explicit TExplorerFileStream(const String& FileName);

    bool BigEndian() const { return fBigEndian; }
    void SetBigEndian(bool Value) { fBigEndian = Value; }

    uint8_t ReadByte();
    uint16_t ReadWord();
    uint16_t ReadWordBE();
    uint32_t ReadDWord();
    uint32_t ReadDWordLE();
    uint32_t ReadDWordBE();
    uint64_t ReadQWord();
    uint64_t ReadQWordBE();
    uint32_t ReadTriByte();
    uint32_t ReadTriByteBE();
    String ReadBlockName();
    String ReadString(int32_t Length);
    // A negative Length reads nothing and gives the empty text.
    // As ReadString, but a byte 0 shows as "x".
    String ReadStringAlt(int32_t Length);

private:
    // Little-endian value of Width bytes taken with one read call.
    uint64_t ReadLE(int32_t Width);
    // Big-endian value of Width bytes, one read call per byte.
    uint32_t ReadBEBytes(int Width);
    String ReadChars(int32_t Length, char16_t ZeroAs);

    bool fBigEndian = false;
};
