// The extraction driver as a program, and our WAVE files read back by an
// independent reader (sox).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <sys/wait.h>

#include "TSouBuilder.h"
#include "TTempDir.h"

namespace {

// Status is the exit code, or -1 when the command could not be started or did not exit by itself,
// for instance because a signal ended it.
struct TRun {
    std::string Out;
    int Status;
};

// Runs a shell command, capturing its standard output.
TRun Shell(const std::string& Command)
{
    TRun Result{};
    FILE* Pipe = ::popen(Command.c_str(), "r");
    if (Pipe == nullptr)
        return {"", -1};
    std::array<char, 4096> Buf;
    size_t Got;
    // Appending by length keeps zero bytes, which raw sample output contains.
    while ((Got = std::fread(Buf.data(), 1, Buf.size(), Pipe)) > 0)
        Result.Out.append(Buf.data(), Got);
    // Closing waits for the command, so it comes after the pipe is drained; closing earlier could
    // break a command that is still writing.
    const int Raw = ::pclose(Pipe);
    Result.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
    return Result;
}

// Single quotes keep the shell from splitting or expanding the path, provided the path holds no
// single quote itself.
std::string Quote(const std::filesystem::path& Path) { return "'" + Path.string() + "'"; }

const std::string Driver = EXTRACT_DRIVER_PATH;

// The unknown codec is logged and the walk resumes right behind the codec byte. It finds samples
// there instead of a tag, hence the second line at Codec + 1. This still counts as a normal end,
// with status 0 and the first entry's file in place.
TEST(Driver, PrintsTheLogLinesAndExitsZero)
{
    TTempDir Dir;
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    const auto Bad = Sou.Add({.Samples = Ramp(10), .Codec = 3});
    // Names in several scripts (\u00fc, \u20ac, \u65e5\u672c) go through unchanged.
    const std::string Scripts = " \xC3\xBC \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC";
    const auto In = Dir / ("Quelle" + Scripts);
    const auto Out = Dir / ("Stimmen" + Scripts);
    std::filesystem::create_directory(In);
    std::filesystem::create_directory(Out);
    WriteBytes(In / "monster.sou", Sou.Bytes());
    const TRun Run = Shell(Driver + " " + Quote(In / "monster.sou") + " " + Quote(Out));
    EXPECT_EQ(Run.Status, 0);
    EXPECT_EQ(Run.Out, "Unmanaged codec 3 at offset " + std::to_string(Bad.Codec) + "\n" +
                           "SBL block missing! at offset " + std::to_string(Bad.Codec + 1) + "\n");
    EXPECT_TRUE(std::filesystem::exists(Out / "1.wav"));
}

TEST(Driver, AnErrorGoesToStandardErrorWithStatusOne)
{
    TTempDir Dir;
    // The order of the redirections matters: standard error is pointed at the pipe first, then
    // standard output is dropped. The other way round, both would vanish.
    const TRun Run = Shell(Driver + " " + Quote(Dir / "missing.sou") + " " + Quote(Dir.Path()) + " 2>&1 >/dev/null");
    EXPECT_EQ(Run.Status, 1);
    EXPECT_EQ(Run.Out, "Cannot open file \"" + (Dir / "missing.sou").string() + "\". No such file or directory\n");
}

TEST(Sox, ReadsBackEverySampleAndTheRate)
{
    TTempDir Dir;
    TSouBuilder Sou;
    // Rate bytes 128 and 156 follow 1000000 / (256 - R), giving 7812 and 10000. For 165 and 210
    // that would be 10989 and 21739, but the usual 11025 and 22050 are expected.
    const std::pair<uint8_t, int> Rates[] = {{165, 11025}, {210, 22050}, {128, 7812}, {156, 10000}};
    std::vector<std::vector<uint8_t>> Samples;
    for (const auto& [R, Rate] : Rates) {
        // Starting each ramp at R makes the entries differ, so swapped files would show. The sizes
        // are 3676, 7351, 2605 and 3334.
        Samples.push_back(Ramp(static_cast<size_t>(Rate) / 3 + 1, R)); // odd sizes too
        Sou.Add({.Samples = Samples.back(), .Rate = R});
    }
    WriteBytes(Dir / "monster.sou", Sou.Bytes());
    ASSERT_EQ(Shell(Driver + " " + Quote(Dir / "monster.sou") + " " + Quote(Dir.Path())).Status, 0);

    for (size_t I = 0; I < Samples.size(); ++I) {
        const auto Wav = Dir / (std::to_string(I + 1) + ".wav");
        SCOPED_TRACE(Wav.string());
        // Chained with &&, so status 0 means that all five queries succeeded. They print rate,
        // channels, bits, encoding and sample count, one per line.
        const TRun Info = Shell("sox --i -r " + Quote(Wav) + " && sox --i -c " + Quote(Wav) + " && sox --i -b " +
                                Quote(Wav) + " && sox --i -e " + Quote(Wav) + " && sox --i -s " + Quote(Wav));
        ASSERT_EQ(Info.Status, 0) << "sox missing or refused the file";
        EXPECT_EQ(Info.Out, std::to_string(Rates[I].second) + "\n1\n8\nUnsigned Integer PCM\n" +
                                std::to_string(Samples[I].size()) + "\n");
        // Headerless unsigned 8-bit output is the form the samples went in with, so the two can be
        // compared byte for byte.
        const TRun Raw = Shell("sox " + Quote(Wav) + " -t u8 -");
        ASSERT_EQ(Raw.Status, 0);
        EXPECT_EQ(Raw.Out, std::string(Samples[I].begin(), Samples[I].end()));
    }
}

} // namespace
