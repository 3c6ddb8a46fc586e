/*
 * Finds the operating system's major version and offers it through a function pointer that can be
 * redirected.
 */
#include "uOsVersion.h"

#ifdef _WIN32
#include <QOperatingSystemVersion>
#else
#include <cstdlib>
#include <sys/utsname.h>
#endif

int RealOsMajorVersion()
{
#ifdef _WIN32
    return QOperatingSystemVersion::current().majorVersion();
#else
    utsname Name{};
    if (::uname(&Name) != 0)
        return 0;
    // atoi stops at the first full stop: "6.8.0" gives 6.
    return std::atoi(Name.release);
#endif
}

TOsMajorVersionFunc GetOsMajorVersion = RealOsMajorVersion;
