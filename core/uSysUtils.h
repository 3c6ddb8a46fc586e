#pragma once
// Small string helpers shared by the core: the program's text type, number
// formatting for log lines, output-path building and UTF-8 conversion at the
// edges (OS calls on POSIX, the driver's standard output).

#include <cstdint>
#include <string>
#include <string_view>

// Texts are sequences of 16-bit characters, as the file names and log lines
// of the tool have always been.
using String = std::u16string;

// Signed decimal text, no leading zeros, no grouping.
String IntToStr(int64_t Value);

// Appends the platform's path delimiter unless the path already ends in it.
String IncludeTrailingPathDelimiter(const String& Path);

// Lossless for valid text; an unpaired surrogate becomes U+FFFD.
std::string StringToUtf8(std::u16string_view Text);
// Each byte that is not part of valid UTF-8 becomes a lone surrogate,
// U+DC80 to U+DCFF for the bytes 0x80 to 0xFF (Python's surrogateescape),
// so that StringToBytes gives every byte back: a Linux name is bytes, and
// one that isn't UTF-8 keeps them.
String Utf8ToString(std::string_view Text);
// UTF-8, except that each lone surrogate U+DC80 to U+DCFF becomes the byte
// it stands for; any other unpaired surrogate becomes U+FFFD. The bytes of
// a name for the system: StringToBytes(Utf8ToString(B)) == B for any B.
std::string StringToBytes(std::u16string_view Text);
// Text as a person is shown it (a log line, an error): on Linux each byte
// carried as a lone surrogate U+DC80 to U+DCFF shown as "\xE9", and a
// backslash as "\\", as ls -b and Python show them, so that two names that
// differ only there are told apart. Windows names are UTF-16 and are shown as they are.
String ShownText(const String& Text);
