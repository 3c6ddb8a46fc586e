#pragma once
// The operating system's major version number, in Windows' numbering: the
// system's own on Windows; elsewhere 6, the first with the item dialog's
// folder mode, since only Windows has systems without it. Read through
// GetOsMajorVersion so that tests can stand in for it.

using TOsMajorVersionFunc = int (*)();

int RealOsMajorVersion();

extern TOsMajorVersionFunc GetOsMajorVersion;
