// The program made to see a Linux kernel of the 5 series, as on Debian 11 or
// Ubuntu 22.04: this executable's own uname stands in for the C library's.
// The kernel's number is no Windows version, so the folder still comes from
// the system's own folder dialog.

#include <gtest/gtest.h>

#include <cstring>
#include <sys/utsname.h>

#include "uOsVersion.h"

extern "C" int uname(struct utsname* Name) noexcept
{
    std::memset(Name, 0, sizeof *Name);
    std::strcpy(Name->sysname, "Linux");
    std::strcpy(Name->release, "5.15.0-91-generic");
    return 0;
}

TEST(OsVersion, AFiveSeriesKernelStillGetsTheSystemsOwnFolderDialog)
{
    utsname Seen{};
    ASSERT_EQ(::uname(&Seen), 0);
    ASSERT_STREQ(Seen.release, "5.15.0-91-generic") << "the stand-in is not the uname called";
    EXPECT_GE(RealOsMajorVersion(), 6);
}
