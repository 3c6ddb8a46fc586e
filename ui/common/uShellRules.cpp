#include "uShellRules.h"

#include <cwctype>

namespace ShellRules {

namespace {

bool IsFolderDelimiter(char16_t C)
{
#ifdef _WIN32
    return C == u'\\' || C == u'/' || C == u':';
#else
    return C == u'/';
#endif
}

char16_t LowerCase(char16_t C)
{
    if (C >= u'A' && C <= u'Z')
        return static_cast<char16_t>(C + (u'a' - u'A'));
    if (C < 0x80 || (C >= 0xD800 && C <= 0xDFFF))
        return C;
    // Where wint_t is wider than 16 bits, a lower case outside the BMP is
    // left alone.
    const unsigned long Lower = static_cast<unsigned long>(std::towlower(static_cast<std::wint_t>(C)));
    return Lower < 0x10000ul ? static_cast<char16_t>(Lower) : C;
}

} // namespace

String TitleFromExecutable(const String& ExePath)
{
    size_t Start = ExePath.size();
    while (Start > 0 && !IsFolderDelimiter(ExePath[Start - 1]))
        --Start;
    String Name = ExePath.substr(Start);
    if (const size_t Dot = Name.find(u'.'); Dot != String::npos)
        Name.resize(Dot);
    for (size_t I = 1; I < Name.size(); ++I)
        Name[I] = LowerCase(Name[I]);
    return Name;
}

String ErrorBoxText(const String& Text)
{
    if (!Text.empty() && Text.back() > u'.')
        return Text + u'.';
    return Text;
}

} // namespace ShellRules
