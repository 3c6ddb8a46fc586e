// Times the extraction of a speech file shaped like a real one against a
// floor measured in the same run, and measures the driver's peak memory.
//
//   build/bench/bench_extract [ENTRIES]
//
// The floor writes the same WAVE files straight from memory: one create, one
// write of header and samples, one close each. Targets: extraction within
// 1.25 x the floor (medians of several runs), driver peak RSS within 16 MB.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TLineExtractor.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "uWaveHeader.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct TClip {
    uint32_t Rate;
    size_t Offset; // of the samples in the speech file
    size_t Count;
};

std::vector<TClip> Build(TSouBuilder& Sou, int Entries)
{
    std::mt19937 Random(1234);
    std::uniform_real_distribution<double> Seconds(0.3, 6.0);
    std::vector<TClip> Clips;
    for (int I = 0; I < Entries; ++I) {
        const bool High = Random() % 2 == 0;
        const uint32_t Rate = High ? 22050 : 11025;
        const auto Count = static_cast<size_t>(Seconds(Random) * Rate);
        std::vector<uint8_t> Samples(Count);
        for (size_t J = 0; J < Count; ++J)
            Samples[J] = static_cast<uint8_t>(128 + 100 * ((J / 40) % 2 ? 1 : -1) * ((J % 40) / 40.0));
        const auto At = Sou.Add({.Samples = Samples, .Rate = static_cast<uint8_t>(High ? 210 : 165), .Terminator = 0});
        Clips.push_back({Rate, static_cast<size_t>(At.Samples), Count});
    }
    return Clips;
}

void Empty(const fs::path& Folder)
{
    fs::remove_all(Folder);
    fs::create_directory(Folder);
}

double Floor(const std::vector<uint8_t>& Bytes, const std::vector<TClip>& Clips, const fs::path& Folder)
{
    const auto Start = Clock::now();
    std::vector<uint8_t> File;
    for (size_t I = 0; I < Clips.size(); ++I) {
        TWaveHeader Header = TWaveHeader::Make(1, 8, static_cast<int32_t>(Clips[I].Rate));
        Header.datalen = static_cast<uint32_t>(Clips[I].Count);
        Header.totallen += Header.datalen;
        const auto Head = Header.Bytes();
        File.assign(Head.begin(), Head.end());
        File.insert(File.end(), Bytes.begin() + Clips[I].Offset, Bytes.begin() + Clips[I].Offset + Clips[I].Count);
        const std::string Name = (Folder / (std::to_string(I + 1) + ".wav")).string();
        const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (Fd < 0 || ::write(Fd, File.data(), File.size()) != static_cast<ssize_t>(File.size()))
            std::abort();
        ::close(Fd);
    }
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

double Extract(const fs::path& Source, const fs::path& Folder)
{
    TLineExtractor Extractor;
    const auto Start = Clock::now();
    const auto Lines = Extractor.Run(ToString(Source), ToString(Folder));
    const double Took = std::chrono::duration<double>(Clock::now() - Start).count();
    if (Lines.size() != 1 || Lines[0].rfind(u"All done! ", 0) != 0)
        std::abort();
    return Took;
}

// Peak resident memory of one driver run, in KiB. Forked (not spawned, which
// would share and so report this process's memory) while this process holds
// little, so the figure is the driver's own.
long DriverPeakKiB(const fs::path& Source, const fs::path& Folder)
{
    const std::string Driver = EXTRACT_DRIVER_PATH, Src = Source.string(), Dst = Folder.string();
    ::malloc_trim(0); // hand freed fixtures back, so the child starts small
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        const int Null = ::open("/dev/null", O_WRONLY);
        ::dup2(Null, 1);
        ::execl(Driver.c_str(), Driver.c_str(), Src.c_str(), Dst.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int Status;
    rusage Usage{};
    ::wait4(Pid, &Status, 0, &Usage);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        std::abort();
    return Usage.ru_maxrss;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int Entries = argc > 1 ? std::atoi(argv[1]) : 3000;
    constexpr int Runs = 7;
    TTempDir Dir;
    const fs::path Source = Dir / "monster.sou", Out = Dir / "out";
    std::vector<TClip> Clips;
    {
        TSouBuilder Sou;
        Clips = Build(Sou, Entries);
        WriteBytes(Source, Sou.Bytes());
    }
    Empty(Out);
    const long Peak = DriverPeakKiB(Source, Out);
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
        const long Kib = DriverPeakKiB(Dir / Name, Out);
        std::printf("extract_driver peak RSS on %s: %.1f MB\n", Name, Kib / 1024.0);
        LargePeak = std::max(LargePeak, Kib);
    }

    const std::vector<uint8_t> Bytes = ReadBytes(Source);
    std::printf("speech file: %d entries, %.1f MB\n", Entries, Bytes.size() / 1e6);

    std::vector<double> Floors, Extracts;
    for (int Run = 0; Run < Runs; ++Run) {
        Empty(Out);
        Floors.push_back(Floor(Bytes, Clips, Out));
        Empty(Out);
        Extracts.push_back(Extract(Source, Out));
    }
    const double F = Median(Floors), E = Median(Extracts), Ratio = E / F;
    std::printf("floor (straight from memory): median %.3f s of %d runs\n", F, Runs);
    std::printf("extraction:                   median %.3f s of %d runs\n", E, Runs);
    std::printf("ratio: %.2f (target <= 1.25)\n", Ratio);
    std::printf("extract_driver peak RSS: %.1f MB (target <= 16 MB)\n", Peak / 1024.0);
    const bool Ok = Ratio <= 1.25 && std::max(Peak, LargePeak) <= 16 * 1024;
    std::printf("%s\n", Ok ? "targets met" : "TARGETS MISSED");
    return Ok ? 0 : 1;
}
