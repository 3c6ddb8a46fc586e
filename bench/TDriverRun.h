#pragma once
// One run of extract_driver (or of a program that takes the same two
// arguments, the command line; Mode, when given, goes before them) from
// start to exit, its lines going to
// /dev/null: how long it took and its peak resident memory. Forked (not
// spawned, which would share and so report this process's memory), so the
// memory figure is the driver's own. Aborts unless the driver exits 0.

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct TDriverRun {
    double Seconds;
    long PeakKiB;
};

inline TDriverRun RunDriver(const std::filesystem::path& Source, const std::filesystem::path& Folder,
                            const char* Program = EXTRACT_DRIVER_PATH, const char* Mode = nullptr)
{
    const std::string Driver = Program, Src = Source.string(), Dst = Folder.string();
    ::malloc_trim(0); // hand freed fixtures back, so the child starts small
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        const int Null = ::open("/dev/null", O_WRONLY);
        ::dup2(Null, 1);
        if (Mode)
            ::execl(Driver.c_str(), Driver.c_str(), Mode, Src.c_str(), Dst.c_str(), static_cast<char*>(nullptr));
        else
            ::execl(Driver.c_str(), Driver.c_str(), Src.c_str(), Dst.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int Status = 0;
    rusage Usage{};
    ::wait4(Pid, &Status, 0, &Usage);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        std::abort();
    return {Seconds, Usage.ru_maxrss};
}
