/*
 * Makes uniquely named scratch folders for tests, moves raw bytes in and out of files, and
 * supplies the error text tests compare against. The constructor claims a folder by creating it,
 * and the destructor restores permissions before deleting the tree. The byte helpers throw on
 * failure, so a broken setup stops the test at once. Path and error texts have one form for
 * Windows and one for other systems.
 */
#include "TTempDir.h"

#include <cstdio>
#include <random>
#include <fstream>
#include <iterator>
#include <stdexcept>

TTempDir::TTempDir() : TTempDir(std::filesystem::temp_directory_path()) {}

// Base must already exist, because create_directory makes only the last level.
TTempDir::TTempDir(const std::filesystem::path& Base)
{
    // Shared by all objects and seeded once, so folders made in the same run draw successive
    // numbers.
    static std::mt19937_64 Random(std::random_device{}());
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        // The prefix takes 12 characters, the hex digits 16 and the terminator 1: 29 of 32.
        char Name[32];
        std::snprintf(Name, sizeof Name, "speech-test-%016llx", static_cast<unsigned long long>(Random()));
        // create_directory says false when the name is taken: try another.
        if (std::filesystem::create_directory(Base / Name)) {
            FPath = Base / Name;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TTempDir::~TTempDir()
{
    // A destructor must not throw, so failures to clean up are swallowed.
    std::error_code Ignored;
    // Give back write rights a test may have taken away, so removal works.
    for (auto It = std::filesystem::recursive_directory_iterator(FPath, Ignored);
         It != std::filesystem::recursive_directory_iterator(); It.increment(Ignored))
        std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, Ignored);
    std::filesystem::remove_all(FPath, Ignored);
}

void WriteBytes(const std::filesystem::path& File, const std::vector<uint8_t>& Bytes)
{
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    // Also catches a failed open, since writing to an unopened stream sets its error state.
    if (!Out)
        throw std::runtime_error("cannot write " + File.string());
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& File)
{
    std::ifstream In(File, std::ios::binary);
    if (!In)
        throw std::runtime_error("cannot read " + File.string());
    // Stream buffer iterators skip no whitespace, and an empty file gives an empty vector.
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

#ifdef _WIN32
String ToString(const std::filesystem::path& Path) { return Path.u16string(); }
#else
// A Linux name is bytes: u16string() refuses one that isn't UTF-8.
String ToString(const std::filesystem::path& Path) { return Utf8ToString(Path.native()); }
#endif

#ifdef _WIN32
#include <windows.h>

#include "uOsFile.h"

std::string MissingFileReason() { return StringToUtf8(OsFile::ErrorText(ERROR_FILE_NOT_FOUND)); }
std::string MissingFolderReason() { return StringToUtf8(OsFile::ErrorText(ERROR_PATH_NOT_FOUND)); }
std::string FolderInTheWayReason() { return StringToUtf8(OsFile::ErrorText(ERROR_ACCESS_DENIED)); }
#else

std::string MissingFileReason() { return "No such file or directory"; }
// Same words as for a file: ENOENT covers both, where Windows has two codes.
std::string MissingFolderReason() { return "No such file or directory"; }
std::string FolderInTheWayReason() { return "Is a directory"; }
#endif
