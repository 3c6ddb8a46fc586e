#pragma once
// The operating system's major version number: Windows' own on Windows, the
// kernel release's major number elsewhere. Read through GetOsMajorVersion so
// that tests can stand in for it.

using TOsMajorVersionFunc = int (*)();

int RealOsMajorVersion();

extern TOsMajorVersionFunc GetOsMajorVersion;
