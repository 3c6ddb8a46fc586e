#include "TOwnMounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>

TOwnMounts::TOwnMounts()
{
    FBack = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    FRoot = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FCwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FOwn = FBack >= 0 && FRoot >= 0 && FCwd >= 0 && ::unshare(CLONE_NEWNS) == 0;
}

TOwnMounts::~TOwnMounts()
{
    // Entering a mount namespace sets the root to the namespace's own: in a
    // chroot, the root it was entered from. The chroot is taken back.
    if (FOwn && ::setns(FBack, CLONE_NEWNS) == 0 && ::fchdir(FRoot) == 0 && ::chroot(".") == 0)
        (void)!::fchdir(FCwd);
    for (const int Fd : {FBack, FRoot, FCwd})
        if (Fd >= 0)
            ::close(Fd);
}

bool TOwnMounts::Mount(const std::filesystem::path& Where) const
{
    if (!FOwn)
        return false;
    for (std::filesystem::path On = Where; ::mount(nullptr, On.c_str(), nullptr, MS_PRIVATE, nullptr) != 0;
         On = On.parent_path())
        if (errno != EINVAL || On == On.root_path())
            return false;
    return ::mount("tmpfs", Where.c_str(), "tmpfs", 0, "size=16m") == 0;
}
