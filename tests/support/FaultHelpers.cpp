/*
 * Small system calls for the fault tests: emptying a folder, counting descriptors through /proc,
 * giving up capabilities and standing in for a lock call that fails.
 */
#include "FaultHelpers.h"

#include <sys/syscall.h>
#include <unistd.h>
#include <linux/capability.h>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

void Afresh(const fs::path& Folder)
{
    fs::remove_all(Folder);
    fs::create_directory(Folder);
}

int OpenDescriptorsOn(const fs::path& File)
{
    int Count = 0;
    std::error_code Ignored;
    // The link's text is compared as it stands, so File must be the full, resolved path.
    for (const auto& Fd : fs::directory_iterator("/proc/self/fd", Ignored))
        if (fs::read_symlink(Fd.path(), Ignored) == File)
            ++Count;
    return Count;
}

bool WithoutPowerToReadEverything()
{
    if (::geteuid() != 0)
        return true;
    __user_cap_header_struct Header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct Caps[2] = {};
    if (::syscall(SYS_capget, &Header, Caps) != 0)
        return false;
    // A capability's number picks its word and bit: CAP_DAC_OVERRIDE is 1, so bit 1 of word 0.
    for (const int Cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        Caps[Cap / 32].effective &= ~(1u << (Cap % 32));
    return ::syscall(SYS_capset, &Header, Caps) == 0;
}

int LockNotSupported(int, int)
{
    errno = ENOLCK;
    return -1;
}
