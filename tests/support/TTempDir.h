#pragma once
// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes.

#include <filesystem>
#include <string>
#include <vector>

#include "uSysUtils.h"

class TTempDir {
public:
    TTempDir();
    // Under Base instead: a folder on the file system Base is on.
    explicit TTempDir(const std::filesystem::path& Base);
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::filesystem::path operator/(const std::string& Name) const { return FPath / Name; }

private:
    std::filesystem::path FPath;
};

// Small file helpers for tests.
void WriteBytes(const std::filesystem::path& File, const std::vector<uint8_t>& Bytes);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& File);
String ToString(const std::filesystem::path& Path);

// The system's own words, as the open and create errors quote them, for a
// file that isn't there, a folder that isn't there, and a folder standing
// where a file was asked for.
std::string MissingFileReason();
std::string MissingFolderReason();
std::string FolderInTheWayReason();

