// extract_driver SOURCE DEST: runs one extraction and prints its log lines
// to standard output, one per line, in UTF-8. A stream error that ends the
// run goes to standard error as its plain text, and the exit status is 1.
// A test tool, never installed.

#include <cstdio>
#include <exception>

#include "uExceptions.h"
#include "uSpeechExtractor.h"

namespace {

class TPrintingExtractor : public TSpeechExtractor {
public:
    void Run(const char* Source, const char* Dest)
    {
        SourceFile = Utf8ToString(Source);
        DestFolder = Utf8ToString(Dest);
        ExtractAll();
    }

protected:
    void Log(const String& Text) override
    {
        const std::string Line = StringToUtf8(Text) + '\n';
        std::fwrite(Line.data(), 1, Line.size(), stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: extract_driver SOURCE DEST\n", stderr);
        return 2;
    }
    TPrintingExtractor Extractor;
    try {
        Extractor.Run(argv[1], argv[2]);
    } catch (const std::exception& Error) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", Error.what());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
