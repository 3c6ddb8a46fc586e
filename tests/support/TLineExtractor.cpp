/*
 * Runs the inherited ExtractAll and returns just the lines it appended, because FLines accumulates
 * across runs.
 */
#include "TLineExtractor.h"

std::vector<String> TLineExtractor::Run(const String& Source, const String& Dest)
{
    const size_t Before = FLines.size();
    SourceFile = Source;
    DestFolder = Dest;
    ExtractAll();
    return {FLines.begin() + static_cast<std::ptrdiff_t>(Before), FLines.end()};
}
