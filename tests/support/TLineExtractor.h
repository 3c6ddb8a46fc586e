#pragma once
// The extraction with its log lines collected in memory: what the tests and
// the driver run.

#include <vector>

#include "uSpeechExtractor.h"

class TLineExtractor : public TSpeechExtractor {
public:
    // Runs one walk; stream errors propagate. Returns the lines logged by
    // this run.
    std::vector<String> Run(const String& Source, const String& Dest);

    bool ReaderReleased() const { return MonsterFile == nullptr; }
    // Every line logged so far, also by a run that ended in an error.
    const std::vector<String>& Lines() const { return FLines; }

protected:
    void Log(const String& Text) override { FLines.push_back(Text); }

private:
    std::vector<String> FLines;
};
