// make_sample_sou FILE: writes a small speech file for trying the program:
// twelve short entries at 11,025 and 22,050 Hz, the eighth with a
// terminator byte that is not 0. A test tool, never installed.

#include <cstdio>

#include "TSouBuilder.h"
#include "TTempDir.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_sample_sou FILE\n", stderr);
        return 2;
    }
    TSouBuilder Sou;
    for (int I = 0; I < 12; ++I)
        Sou.Add({.Samples = Ramp(5000 + static_cast<size_t>(I) * 300),
                 .Rate = static_cast<uint8_t>(I % 2 ? 210 : 165),
                 .Terminator = static_cast<uint8_t>(I == 7 ? 3 : 0)});
    WriteBytes(argv[1], Sou.Bytes());
    return 0;
}
