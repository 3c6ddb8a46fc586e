#include "uFileReader.h"

TExplorerFileStream::TExplorerFileStream(const String& FileName) : TFileStream(FileName, TFileMode::fmOpenRead) {}

uint8_t TExplorerFileStream::ReadByte()
{
    uint8_t Value = 0;
    Read(&Value, 1);
    return Value;
}

uint64_t TExplorerFileStream::ReadLE(int32_t Width)
{
    uint8_t Bytes[8] = {};
    Read(Bytes, Width);
    uint64_t Value = 0;
    for (int I = Width - 1; I >= 0; --I)
        Value = (Value << 8) | Bytes[I];
    return Value;
}

uint32_t TExplorerFileStream::ReadBEBytes(int Width)
{
    uint32_t Value = 0;
    for (int I = 0; I < Width; ++I)
        Value = (Value << 8) | ReadByte();
    return Value;
}

uint16_t TExplorerFileStream::ReadWord()
{
    return fBigEndian ? ReadWordBE() : static_cast<uint16_t>(ReadLE(2));
}

uint16_t TExplorerFileStream::ReadWordBE() { return static_cast<uint16_t>(ReadBEBytes(2)); }

uint32_t TExplorerFileStream::ReadDWord() { return fBigEndian ? ReadDWordBE() : ReadDWordLE(); }

uint32_t TExplorerFileStream::ReadDWordLE() { return static_cast<uint32_t>(ReadLE(4)); }

uint32_t TExplorerFileStream::ReadDWordBE() { return ReadBEBytes(4); }

uint64_t TExplorerFileStream::ReadQWord() { return fBigEndian ? ReadQWordBE() : ReadLE(8); }

uint64_t TExplorerFileStream::ReadQWordBE()
{
    uint8_t Bytes[8] = {};
    Read(Bytes, 8);
    uint64_t Value = 0;
    for (uint8_t Byte : Bytes)
        Value = (Value << 8) | Byte;
    return Value;
}

uint32_t TExplorerFileStream::ReadTriByte()
{
    if (fBigEndian)
        return ReadTriByteBE();
    // Three single-byte reads, first byte least significant.
    const uint32_t B0 = ReadByte();
    const uint32_t B1 = ReadByte();
    const uint32_t B2 = ReadByte();
    return B0 | (B1 << 8) | (B2 << 16);
}

uint32_t TExplorerFileStream::ReadTriByteBE() { return ReadBEBytes(3); }

String TExplorerFileStream::ReadChars(int32_t Length, char16_t ZeroAs)
{
    // Each byte is the character of the same code: no code page in between.
    String Result(Length > 0 ? static_cast<size_t>(Length) : 0, u'\0');
    for (char16_t& Char : Result) {
        const uint8_t Byte = ReadByte();
        Char = Byte == 0 ? ZeroAs : Byte;
    }
    return Result;
}

String TExplorerFileStream::ReadBlockName() { return ReadChars(4, u'\0'); }

String TExplorerFileStream::ReadString(int32_t Length) { return ReadChars(Length, u'\0'); }

String TExplorerFileStream::ReadStringAlt(int32_t Length) { return ReadChars(Length, u'x'); }
