// extract_driver SOURCE DEST: runs one extraction and prints its log lines
// to standard output, one per line, in UTF-8. A stream error that ends the
// run goes to standard error as its plain text, and the exit status is 1.
// A test tool, never installed. On Windows it takes its arguments as UTF-16,
// so any name the system can hold reaches the extraction unchanged.

#include <cstdio>
#include <exception>

#include "uExceptions.h"
#include "uSpeechExtractor.h"

namespace {

class TPrintingExtractor : public TSpeechExtractor {
public:
    void Run(const String& Source, const String& Dest)
    {
        SourceFile = Source;
        DestFolder = Dest;
        ExtractAll();
    }

protected:
    void Log(const String& Text) override
    {
        const std::string Line = StringToUtf8(Text) + '\n';
        std::fwrite(Line.data(), 1, Line.size(), stdout);
    }
};

int Drive(int argc, const String& Source, const String& Dest)
{
    if (argc != 3) {
        std::fputs("usage: extract_driver SOURCE DEST\n", stderr);
        return 2;
    }
    TPrintingExtractor Extractor;
    try {
        Extractor.Run(Source, Dest);
    } catch (const std::exception& Error) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", Error.what());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    const auto Arg = [&](int I) { return I < argc ? String(reinterpret_cast<const char16_t*>(argv[I])) : String(); };
    const String Source = Arg(1), Dest = Arg(2);
    return Drive(argc, Source, Dest);
}
#else
int main(int argc, char** argv)
{
    const auto Arg = [&](int I) { return I < argc ? Utf8ToString(argv[I]) : String(); };
    const String Source = Arg(1), Dest = Arg(2);
    return Drive(argc, Source, Dest);
}
#endif
