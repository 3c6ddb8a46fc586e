#include "uSysUtils.h"

#include <cstddef>

#include "uOsFile.h"

String IntToStr(int64_t Value)
{
    // Work on the magnitude as unsigned so INT64_MIN has no overflow.
    uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    char16_t Digits[24];
    int Count = 0;
    do {
        Digits[Count++] = static_cast<char16_t>(u'0' + Magnitude % 10);
        Magnitude /= 10;
    } while (Magnitude != 0);
    String Result;
    if (Value < 0)
        Result.push_back(u'-');
    while (Count > 0)
        Result.push_back(Digits[--Count]);
    return Result;
}

String IncludeTrailingPathDelimiter(const String& Path)
{
    if (!Path.empty() && Path.back() == OsFile::PathDelim)
        return Path;
    return Path + OsFile::PathDelim;
}

namespace {

// The lone surrogate a byte of a name that isn't UTF-8 is carried as.
constexpr char16_t EscapeBase = 0xDC00;
bool IsEscapedByte(uint32_t Code) { return Code >= 0xDC80 && Code <= 0xDCFF; }

std::string ToUtf8(std::u16string_view Text, bool Bytes)
{
    // A name is mostly ASCII, a byte a character: its first run of that is
    // taken over as it is (each run of a program makes thousands of names).
    size_t I = 0;
    while (I < Text.size() && Text[I] < 0x80)
        ++I;
    std::string Result(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(I));
    if (I == Text.size())
        return Result;
    Result.reserve(Text.size() + 8);
    for (; I < Text.size(); ++I) {
        uint32_t Code = Text[I];
        if (Code >= 0xD800 && Code <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
            Text[I + 1] <= 0xDFFF) {
            Code = 0x10000 + ((Code - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
            ++I;
        } else if (Bytes && IsEscapedByte(Code)) {
            Result.push_back(static_cast<char>(Code - EscapeBase));
            continue;
        } else if (Code >= 0xD800 && Code <= 0xDFFF) {
            Code = 0xFFFD;
        }
        if (Code < 0x80) {
            Result.push_back(static_cast<char>(Code));
        } else if (Code < 0x800) {
            Result.push_back(static_cast<char>(0xC0 | (Code >> 6)));
            Result.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
        } else if (Code < 0x10000) {
            Result.push_back(static_cast<char>(0xE0 | (Code >> 12)));
            Result.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
        } else {
            Result.push_back(static_cast<char>(0xF0 | (Code >> 18)));
            Result.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
        }
    }
    return Result;
}

} // namespace

std::string StringToUtf8(std::u16string_view Text) { return ToUtf8(Text, false); }

std::string StringToBytes(std::u16string_view Text) { return ToUtf8(Text, true); }

String ShownText(const String& Text)
{
#ifdef _WIN32
    return Text;
#else
    static const char16_t Hex[] = u"0123456789ABCDEF";
    String Result;
    Result.reserve(Text.size());
    for (size_t I = 0; I < Text.size(); ++I) {
        const char16_t C = Text[I];
        // A pair's low half stands for no byte, whatever its value.
        const bool Paired = I > 0 && Text[I - 1] >= 0xD800 && Text[I - 1] <= 0xDBFF;
        // A backslash of the name's own is doubled, so that it never reads
        // as the start of an escape.
        if (C == u'\\') {
            Result += u"\\\\";
            continue;
        }
        if (Paired || !IsEscapedByte(C)) {
            Result.push_back(C);
            continue;
        }
        const unsigned Byte = C - EscapeBase;
        Result += u"\\x";
        Result.push_back(Hex[Byte >> 4]);
        Result.push_back(Hex[Byte & 0xF]);
    }
    return Result;
#endif
}

String Utf8ToString(std::string_view Text)
{
    String Result;
    Result.reserve(Text.size());
    size_t I = 0;
    while (I < Text.size()) {
        const auto Lead = static_cast<unsigned char>(Text[I]);
        int Extra;
        uint32_t Code;
        if (Lead < 0x80) {
            Extra = 0;
            Code = Lead;
        } else if (Lead >= 0xC2 && Lead <= 0xDF) {
            Extra = 1;
            Code = Lead & 0x1F;
        } else if (Lead >= 0xE0 && Lead <= 0xEF) {
            Extra = 2;
            Code = Lead & 0x0F;
        } else if (Lead >= 0xF0 && Lead <= 0xF4) {
            Extra = 3;
            Code = Lead & 0x07;
        } else {
            Result.push_back(static_cast<char16_t>(EscapeBase + Lead));
            ++I;
            continue;
        }
        size_t J = 1;
        for (; J <= static_cast<size_t>(Extra) && I + J < Text.size(); ++J) {
            const auto Next = static_cast<unsigned char>(Text[I + J]);
            if ((Next & 0xC0) != 0x80)
                break;
            Code = (Code << 6) | (Next & 0x3F);
        }
        const bool Overlong = (Extra == 2 && Code < 0x800) || (Extra == 3 && Code < 0x10000);
        if (J != static_cast<size_t>(Extra) + 1 || Overlong || Code > 0x10FFFF ||
            (Code >= 0xD800 && Code <= 0xDFFF)) {
            // The lead byte alone; what follows it is read afresh, so that
            // every byte of a bad sequence is carried, each as itself.
            Result.push_back(static_cast<char16_t>(EscapeBase + Lead));
            ++I;
            continue;
        }
        if (Code >= 0x10000) {
            Code -= 0x10000;
            Result.push_back(static_cast<char16_t>(0xD800 + (Code >> 10)));
            Result.push_back(static_cast<char16_t>(0xDC00 + (Code & 0x3FF)));
        } else {
            Result.push_back(static_cast<char16_t>(Code));
        }
        I += J;
    }
    return Result;
}
