// Times the extraction of a speech file shaped like a real one against two
// floors measured in the same run, and measures the driver's peak memory.
//
//   build/bench/bench_extract [ENTRIES]
//
// Both floors are plain programs without our classes that read the same
// speech file and write the same WAVE files (checked byte for byte):
//   pattern  the reads the reader must make: one read call per tag and
//            number byte, the walk's seeks, the file's size asked after
//            each entry (the reader sees the file as it is on disk),
//            samples copied in pieces of at most 61,440 bytes, and per file
//            one create, the header, the samples, the header again with its
//            sizes, one close;
//   limit    the speech file mapped, and per file one create, one write of
//            header and samples, one close.
// The extraction's ratio to the pattern is ours to answer for (target
// <= 1.05): in this process, and as extract_driver and speech-extract run
// it, each from start to exit, against the pattern run as a program from
// start to exit too (this one, started again with --pattern). Its ratio to
// the limit, and the pattern's, is what the reader's one call per byte
// costs. Driver peak RSS: target <= 16 MB.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "TDriverRun.h"
#include "TLineExtractor.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "uWaveHeader.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void Build(TSouBuilder& Sou, int Entries)
{
    std::mt19937 Random(1234);
    std::uniform_real_distribution<double> Seconds(0.3, 6.0);
    for (int I = 0; I < Entries; ++I) {
        const bool High = Random() % 2 == 0;
        const uint32_t Rate = High ? 22050 : 11025;
        const auto Count = static_cast<size_t>(Seconds(Random) * Rate);
        std::vector<uint8_t> Samples(Count);
        for (size_t J = 0; J < Count; ++J)
            Samples[J] = static_cast<uint8_t>(128 + 100 * ((J / 40) % 2 ? 1 : -1) * ((J % 40) / 40.0));
        Sou.Add({.Samples = Samples, .Rate = static_cast<uint8_t>(High ? 210 : 165), .Terminator = 0});
    }
}

void Empty(const fs::path& Folder)
{
    fs::remove_all(Folder);
    fs::create_directory(Folder);
}

void Check(bool Ok)
{
    if (!Ok)
        std::abort();
}

// The 44-byte header of an 8-bit mono file, little-endian.
void Header(uint8_t* H, uint32_t Rate, uint32_t DataLength)
{
    const auto Put32 = [&](int At, uint32_t V) {
        for (int I = 0; I < 4; ++I)
            H[At + I] = static_cast<uint8_t>(V >> (8 * I));
    };
    std::memcpy(H, "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\0\0\0\0\0\0\0\0\x01\0\x08\0data", 40);
    Put32(4, DataLength + 36);
    Put32(24, Rate);
    Put32(28, Rate);
    Put32(40, DataLength);
}

uint32_t RateOf(uint8_t R)
{
    if (R == 165 || R == 166)
        return 11025;
    if (R == 210 || R == 211)
        return 22050;
    return static_cast<uint32_t>(std::lrint(1000000.0 / (256 - R)));
}

std::string WaveName(const fs::path& Folder, int Entry) { return (Folder / (std::to_string(Entry) + ".wav")).string(); }

// The pattern floor: the reader's calls, and the writer's.
double Pattern(const fs::path& Source, const fs::path& Folder)
{
    const auto Start = Clock::now();
    const int In = ::open(Source.c_str(), O_RDONLY);
    Check(In >= 0);
    const auto Size = [In] {
        struct stat Info;
        return ::fstat(In, &Info) == 0 ? Info.st_size : 0;
    };
    off_t At = 0;
    const auto Byte = [&] {
        uint8_t B = 0;
        At += ::read(In, &B, 1);
        return B;
    };
    const auto Skip = [&](off_t N) { At = ::lseek(In, N, SEEK_CUR); };
    ::lseek(In, 0, SEEK_SET);
    static uint8_t Buffer[61440];
    for (int I = 0; I < 4; ++I)
        Byte();
    Skip(4);
    int Entry = 1;
    do {
        for (int I = 0; I < 4; ++I)
            Byte();
        Skip(19);
        uint32_t EntryLength = 0;
        for (int I = 0; I < 4; ++I)
            EntryLength = (EntryLength << 8) | Byte();
        Byte(); // block type
        uint32_t N = Byte();
        N |= Byte() << 8;
        N |= Byte() << 16;
        const uint32_t Rate = RateOf(Byte());
        Byte(); // codec
        const int Out = ::open(WaveName(Folder, Entry).c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        Check(Out >= 0);
        uint8_t H[44];
        Header(H, Rate, 0);
        Check(::write(Out, H, 44) == 44);
        for (uint32_t Left = N - 2; Left > 0;) {
            const auto Piece = static_cast<size_t>(std::min<uint32_t>(Left, sizeof(Buffer)));
            const ssize_t Got = ::read(In, Buffer, Piece);
            Check(Got == static_cast<ssize_t>(Piece) && ::write(Out, Buffer, Piece) == Got);
            At += Got;
            Left -= static_cast<uint32_t>(Got);
        }
        Header(H, Rate, N - 2);
        Check(::pwrite(Out, H, 44, 0) == 44);
        ::close(Out);
        if (N + 4 < EntryLength)
            Byte(); // terminator
        ++Entry;
    } while (At < Size());
    ::close(In);
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

// The limit: the speech file mapped, one write per file straight from it.
double Limit(const fs::path& Source, const fs::path& Folder)
{
    const auto Start = Clock::now();
    const int In = ::open(Source.c_str(), O_RDONLY);
    Check(In >= 0);
    struct stat Info;
    Check(::fstat(In, &Info) == 0);
    const auto Length = static_cast<size_t>(Info.st_size);
    void* Map = ::mmap(nullptr, Length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, In, 0);
    Check(Map != MAP_FAILED);
    const auto* Bytes = static_cast<const uint8_t*>(Map);
    size_t At = 8;
    for (int Entry = 1; At < Length; ++Entry) {
        At += 4 + 19;
        const uint32_t EntryLength = Bytes[At] << 24 | Bytes[At + 1] << 16 | Bytes[At + 2] << 8 | Bytes[At + 3];
        const uint32_t N = Bytes[At + 5] | Bytes[At + 6] << 8 | Bytes[At + 7] << 16;
        const uint32_t Rate = RateOf(Bytes[At + 8]);
        At += 10;
        uint8_t H[44];
        Header(H, Rate, N - 2);
        iovec Parts[2] = {{H, 44}, {const_cast<uint8_t*>(Bytes + At), N - 2}};
        At += N - 2;
        const int Out = ::open(WaveName(Folder, Entry).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        Check(Out >= 0 && ::writev(Out, Parts, 2) == static_cast<ssize_t>(44 + N - 2));
        ::close(Out);
        if (N + 4 < EntryLength)
            ++At;
    }
    ::munmap(Map, Length);
    ::close(In);
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

double Extract(const fs::path& Source, const fs::path& Folder)
{
    TLineExtractor Extractor;
    const auto Start = Clock::now();
    const auto Lines = Extractor.Run(ToString(Source), ToString(Folder));
    const double Took = std::chrono::duration<double>(Clock::now() - Start).count();
    Check(Lines.size() == 1 && Lines[0].rfind(u"All done! ", 0) == 0);
    return Took;
}

// The same files, byte for byte, in both folders.
void ExpectSameFiles(const fs::path& A, const fs::path& B)
{
    size_t Count = 0;
    for (const auto& Entry : fs::directory_iterator(A)) {
        Check(ReadBytes(Entry.path()) == ReadBytes(B / Entry.path().filename()));
        ++Count;
    }
    Check(Count == static_cast<size_t>(std::distance(fs::directory_iterator(B), fs::directory_iterator())));
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The pattern as a program of its own: the programs' figures are taken
    // from start to exit, so the pattern's is too, its start included.
    if (argc == 4 && std::strcmp(argv[1], "--pattern") == 0) {
        Pattern(argv[2], argv[3]);
        return 0;
    }
    const int Entries = argc > 1 ? std::atoi(argv[1]) : 3000;
    constexpr int Runs = 15;
    TTempDir Dir;
    const fs::path Source = Dir / "monster.sou", Out = Dir / "out", Spare = Dir / "spare";
    {
        TSouBuilder Sou;
        Build(Sou, Entries);
        WriteBytes(Source, Sou.Bytes());
    }
    Empty(Out);
    const long Peak = RunDriver(Source, Out).PeakKiB;
    // The memory bound holds whatever the input's shape. Measured while
    // this process holds little, like the run above.
    long LargePeak = 0;
    {
        TSouBuilder Largest;
        Largest.Add({.Samples = std::vector<uint8_t>(16777215 - 2, 0x80), .Terminator = 0});
        WriteBytes(Dir / "largest.sou", Largest.Bytes());
    }
    {
        TSouBuilder Tiny;
        for (int I = 0; I < 100000; ++I)
            Tiny.Add({.Samples = {static_cast<uint8_t>(I)}});
        WriteBytes(Dir / "tiny.sou", Tiny.Bytes());
    }
    for (const char* Name : {"largest.sou", "tiny.sou"}) {
        Empty(Out);
        const long Kib = RunDriver(Dir / Name, Out).PeakKiB;
        std::printf("extract_driver peak RSS on %s: %.1f MB\n", Name, Kib / 1024.0);
        LargePeak = std::max(LargePeak, Kib);
    }
    fs::remove(Dir / "largest.sou");
    fs::remove(Dir / "tiny.sou");
    std::printf("speech file: %d entries, %.1f MB\n", Entries, fs::file_size(Source) / 1e6);

    // The floors write what the extraction writes.
    Empty(Out);
    Extract(Source, Out);
    for (auto* Floor : {Pattern, Limit}) {
        Empty(Spare);
        Floor(Source, Spare);
        ExpectSameFiles(Out, Spare);
    }
    fs::remove_all(Spare);

    std::vector<double> Patterns, Limits, Extracts, PatternPrograms, Drivers, CommandLines;
    const std::vector<std::function<void()>> Timed = {
        [&] { Limits.push_back(Limit(Source, Out)); },
        [&] { Patterns.push_back(Pattern(Source, Out)); },
        [&] { Extracts.push_back(Extract(Source, Out)); },
        [&] { PatternPrograms.push_back(RunDriver(Source, Out, "/proc/self/exe", "--pattern").Seconds); },
        [&] { Drivers.push_back(RunDriver(Source, Out).Seconds); },
        [&] { CommandLines.push_back(RunDriver(Source, Out, SPEECH_EXTRACT_PATH).Seconds); },
    };
    // Each into a freshly emptied folder, with what the one before wrote
    // already on the disk (its write-back would slow the next), the order
    // turned by one place each round.
    for (int Run = 0; Run < Runs; ++Run)
        for (size_t I = 0; I < Timed.size(); ++I) {
            Empty(Out);
            ::sync();
            Timed[(I + Run) % Timed.size()]();
        }
    const double L = Median(Limits), P = Median(Patterns), E = Median(Extracts), Q = Median(PatternPrograms),
                 D = Median(Drivers), C = Median(CommandLines);
    std::printf("limit (mapped, one write per file):      median %.3f s of %d runs\n", L, Runs);
    std::printf("pattern (the reader's calls, plain C):   median %.3f s of %d runs\n", P, Runs);
    std::printf("extraction:                              median %.3f s of %d runs\n", E, Runs);
    std::printf("pattern as a program, start to exit:     median %.3f s of %d runs\n", Q, Runs);
    std::printf("extract_driver, start to exit:           median %.3f s of %d runs\n", D, Runs);
    std::printf("speech-extract, start to exit:           median %.3f s of %d runs\n", C, Runs);
    std::printf("extraction / pattern: %.2f (target <= 1.05)\n", E / P);
    std::printf("extract_driver / pattern, both programs: %.2f (target <= 1.05)\n", D / Q);
    std::printf("speech-extract / pattern, both programs: %.2f (target <= 1.05)\n", C / Q);
    std::printf("a program's start, pattern program / pattern: %.2f (no target)\n", Q / P);
    std::printf("extract_driver / pattern in process: %.2f (no target)\n", D / P);
    std::printf("extraction / limit:   %.2f (no target)\n", E / L);
    std::printf("pattern / limit:      %.2f (the price of one read call per byte)\n", P / L);
    std::printf("extract_driver peak RSS: %.1f MB (target <= 16 MB)\n", Peak / 1024.0);
    const bool Ok = E / P <= 1.05 && D / Q <= 1.05 && C / Q <= 1.05 && std::max(Peak, LargePeak) <= 16 * 1024;
    std::printf("%s\n", Ok ? "targets met" : "TARGETS MISSED");
    return Ok ? 0 : 1;
}
