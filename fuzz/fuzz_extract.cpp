// libFuzzer harness: runs the walk on arbitrary bytes into a fresh folder
// and checks what it leaves behind. Whatever the input, the walk ends in one
// of its stopping lines or in a stream error, writes nothing outside its
// folder, and every WAVE file it writes is well formed and counts exactly
// the bytes that follow its header. A broken promise aborts, which libFuzzer
// reports with the input that did it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TLineExtractor.h"
#include "TTempDir.h"
#include "WaveFields.h"
#include "uExceptions.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Broken(const std::string& What)
{
    std::fprintf(stderr, "broken promise: %s\n", What.c_str());
    std::abort();
}

void Check(bool Ok, const std::string& What)
{
    if (!Ok)
        Broken(What);
}


const std::set<uint32_t>& Rates()
{
    static const std::set<uint32_t> All = [] {
        std::set<uint32_t> R;
        for (int Byte = 0; Byte < 256; ++Byte)
            R.insert(static_cast<uint32_t>(TSpeechExtractor::RateOf(static_cast<uint8_t>(Byte))));
        return R;
    }();
    return All;
}

void CheckWave(const fs::path& File)
{
    const auto B = ReadBytes(File);
    const std::string Name = File.filename().string();
    Check(B.size() >= 44, Name + ": shorter than a header");
    Check(std::equal(B.begin(), B.begin() + 4, "RIFF") && std::equal(B.begin() + 8, B.begin() + 16, "WAVEfmt ") &&
              std::equal(B.begin() + 36, B.begin() + 40, "data"),
          Name + ": tags");
    Check(U32(B, 16) == 16 && U16(B, 20) == 1 && U16(B, 22) == 1 && U16(B, 32) == 1 && U16(B, 34) == 8,
          Name + ": not PCM, mono, 8-bit");
    Check(Rates().count(U32(B, 24)) == 1 && U32(B, 28) == U32(B, 24), Name + ": rate");
    Check(U32(B, 40) == B.size() - 44, Name + ": datalen is not what follows the header");
    Check(U32(B, 4) == U32(B, 40) + 36, Name + ": totallen");
}

const std::regex StopLine(R"(SOU block missing!|SBL block missing! at offset -?\d+|All done! \d+ files dumped)");
const std::regex DoneLine(R"(All done! (\d+) files dumped)");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static TTempDir Dir;
    const fs::path Source = Dir / "monster.sou", Out = Dir / "out";
    fs::remove_all(Out);
    fs::create_directory(Out);
    WriteBytes(Source, std::vector<uint8_t>(Data, Data + Size));

    TLineExtractor Extractor;
    bool EndedNormally = true;
    try {
        Extractor.Run(ToString(Source), ToString(Out));
    } catch (const EReadError&) {
        EndedNormally = false; // samples cut short: the one error a file's contents can cause
    }
    Check(Extractor.ReaderReleased(), "reader left open");

    for (const auto& Entry : fs::directory_iterator(Dir.Path()))
        Check(Entry.path() == Source || Entry.path() == Out, "wrote outside its folder: " + Entry.path().string());

    // Every entry the walk reaches takes at least 28 bytes (tag, skipped
    // bytes, length, type); a run that ends normally says how many it walked.
    uint64_t Walked = Size > 8 ? (Size - 8 + 27) / 28 : 1;
    const auto& Lines = Extractor.Lines();
    std::smatch Match;
    std::string Last;
    if (!Lines.empty())
        Last = StringToUtf8(Lines.back());
    if (EndedNormally) {
        Check(!Lines.empty() && std::regex_match(Last, StopLine), "did not end in a stopping line: " + Last);
        if (std::regex_match(Last, Match, DoneLine))
            Walked = std::stoull(Match[1]);
    }
    for (const auto& Entry : fs::directory_iterator(Out)) {
        const std::string Name = Entry.path().filename().string();
        Check(Entry.is_regular_file(), Name + ": not a file");
        Check(std::regex_match(Name, std::regex(R"([1-9]\d*\.wav)")), Name + ": not named n.wav");
        Check(std::stoull(Name) <= Walked, Name + ": numbered past the entries walked");
        CheckWave(Entry.path());
    }
    return 0;
}
