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
// An invalid byte sequence becomes U+FFFD.
String Utf8ToString(std::string_view Text);
