#include "TTempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

TTempDir::TTempDir()
{
    std::string Pattern = (std::filesystem::temp_directory_path() / "speech-test-XXXXXX").string();
    if (::mkdtemp(Pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    FPath = Pattern;
}

TTempDir::~TTempDir()
{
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
    if (!Out)
        throw std::runtime_error("cannot write " + File.string());
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& File)
{
    std::ifstream In(File, std::ios::binary);
    if (!In)
        throw std::runtime_error("cannot read " + File.string());
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

String ToString(const std::filesystem::path& Path) { return Utf8ToString(Path.string()); }
