// make_seeds DIR: writes the fuzzer's seed corpus, small speech files that
// between them reach every branch of the walk.

#include <cstdio>
#include <filesystem>
#include <string>

#include "TSouBuilder.h"
#include "TTempDir.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_seeds DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path Dir = argv[1];
    std::filesystem::create_directories(Dir);
    const auto Put = [&](const std::string& Name, const TSouBuilder& Sou) { WriteBytes(Dir / Name, Sou.Bytes()); };

    // No terminator, a zero one and a nonzero one. The first entry declares 42 + 4 = 46 bytes, the
    // second 35 + 5 = 40.
    TSouBuilder Good;
    Good.Add({.Samples = Ramp(40), .Rate = 165});
    Good.Add({.Samples = Ramp(33), .Rate = 210, .Terminator = 0});
    Good.Add({.Samples = Ramp(20), .Rate = 128, .Terminator = 7});
    Put("good.sou", Good);

    // Each entry departs from the builder's defaults, type 1 and codec 0, in one field only.
    TSouBuilder Skipped;
    Skipped.Add({.Samples = Ramp(10), .Type = 2});
    Skipped.Add({.Samples = Ramp(10), .Codec = 4});
    Put("skipped.sou", Skipped);

    // A block length of 1 cannot even cover the rate and codec bytes, the second entry has no
    // samples, and -5 is stored as FF FF FF FB.
    TSouBuilder Short;
    Short.Add({.BlockLength = 1, .EntryLength = 100});
    Short.Add({.Samples = {}, .Rate = 255});
    Short.Add({.Samples = Ramp(8), .EntryLength = -5});
    Put("short-blocks.sou", Short);

    // The second block claims 500 bytes but only 30 samples follow, so the file ends inside them.
    TSouBuilder Cut;
    Cut.Add({.Samples = Ramp(10)});
    Cut.Add({.Samples = Ramp(30), .BlockLength = 500});
    Put("cut.sou", Cut);

    TSouBuilder Trailing;
    Trailing.Add({.Samples = Ramp(12)});
    // Three bytes of a four-byte tag.
    Trailing.Raw({'S', 'B', 'L'});
    Put("trailing.sou", Trailing);

    Put("head-only.sou", TSouBuilder());
    Put("wrong-head.sou", TSouBuilder("SOUX"));
    return 0;
}
