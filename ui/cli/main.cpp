// speech-extract FILE DIR: the command line over the core (uCommandLine).
// On Windows it takes its arguments as UTF-16, so any name the system can
// hold reaches the extraction unchanged.

#include <vector>

#include "uCommandLine.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    std::vector<String> Args;
    for (int I = 1; I < argc; ++I)
        Args.emplace_back(reinterpret_cast<const char16_t*>(argv[I]));
    return TCommandLine().Run(Args);
}
#else
int main(int argc, char** argv)
{
    std::vector<String> Args;
    for (int I = 1; I < argc; ++I)
        Args.push_back(Utf8ToString(argv[I]));
    return TCommandLine().Run(Args);
}
#endif
