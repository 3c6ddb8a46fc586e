#pragma once
// The operating system's major version number, in Windows' numbering: the
// system's own on Windows; elsewhere 6, the first with the item dialog's
// folder mode, since only Windows has systems without it. Read through
// GetOsMajorVersion so that tests can stand in for it.

using TOsMajorVersionFunc = int (*)();

int RealOsMajorVersion();

#ifdef _WIN32
// The system is Windows Major.Minor or later (6.2 is Windows 8), of build
// Build or later where it is that version (10.0.16299 is Windows 10 1709),
// by the kernel's own word; no test stands in for it. Only the Win32
// window asks.
bool RealOsIsAtLeast(int Major, int Minor, int Build = 0);
#endif

extern TOsMajorVersionFunc GetOsMajorVersion;
