// What differs on Windows: share modes, the system's own error texts, the
// backslash, UTF-16 names, and the executable's resources.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <vector>

#include "TLineExtractor.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "uExceptions.h"
#include "uFileReader.h"
#include "uOsFile.h"

namespace fs = std::filesystem;

namespace {

// Covers the behaviour that exists only on Windows: who may open a file at the same time, the
// system's error texts, wide names in paths and the resources built into the executable. Raw Win32
// calls play the other program or read the resources back, and the project's streams and extractor
// are checked against them. Handle and stream lifetimes matter here, because the sharing rules
// hold only while a file is open.
TEST(Windows, TheReaderSeesAFileAnotherHandleIsWriting)
{
    TTempDir Dir;
    const String Name = ToString(Dir / "monster.sou");
    // The cast works because wchar_t is 16 bits wide on Windows, like the characters of String.
    // This handle allows other readers and writers, so the open below depends on the reader's own
    // share mode: it has to allow writing, or the system refuses it.
    HANDLE Writer = CreateFileW(reinterpret_cast<const wchar_t*>(Name.c_str()), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    ASSERT_NE(Writer, INVALID_HANDLE_VALUE);
    DWORD Done = 0;
    ASSERT_TRUE(WriteFile(Writer, "SOU ", 4, &Done, nullptr));
    {
        TExplorerFileStream Reader(Name);
        EXPECT_EQ(Reader.ReadBlockName(), u"SOU ");
    }
    CloseHandle(Writer);
}

TEST(Windows, AnOutputFileIsSharedWithNoOneWhileOpen)
{
    TTempDir Dir;
    const String Name = ToString(Dir / "1.wav");
    {
        TFileStream Output(Name, TFileMode::fmCreate);
        try {
            TExplorerFileStream Reader(Name);
            FAIL() << "opened a file held exclusively";
        } catch (const EFOpenError& Error) {
            EXPECT_EQ(Error.Message(), u"Cannot open file \"" + Name + u"\". " + OsFile::ErrorText(ERROR_SHARING_VIOLATION));
        }
        EXPECT_THROW(TFileStream(Name, TFileMode::fmCreate), EFCreateError);
    }
    // Braces are needed: with round ones the statement would declare a variable called Name
    // instead of opening the file.
    EXPECT_NO_THROW(TExplorerFileStream{Name});
}

TEST(Windows, AnOutputFileThatIsTheSpeechFileIsNeverWritten)
{
    TTempDir Dir;
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(10)});
    Sou.Add({.Samples = Ramp(20)});
    // The speech file bears the name of the second output. Entry 1 is written as 1.wav, then
    // creating 2.wav meets the file the run is still reading.
    const fs::path Target = Dir / "2.wav";
    WriteBytes(Target, Sou.Bytes());
    TLineExtractor Run;
    try {
        Run.Run(ToString(Target), ToString(Dir.Path()));
        ADD_FAILURE() << "the run wrote over its own speech file";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(Error.Message(), u"Cannot create file \"" + ToString(Target) + u"\". " +
                                       OsFile::ErrorText(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(ReadBytes(Target), Sou.Bytes());
    // The first entry was finished before the refusal and stays: 44 header bytes and 10 samples.
    EXPECT_EQ(ReadBytes(Dir / "1.wav").size(), 44u + 10u);
}

TEST(Windows, ErrorTextsAreTheSystemsOwnWithoutALineBreak)
{
    const String Text = OsFile::ErrorText(ERROR_FILE_NOT_FOUND);
    // Must hold before back() is called, which is undefined on an empty string.
    ASSERT_FALSE(Text.empty());
    EXPECT_NE(Text.back(), u'\n');
    EXPECT_NE(Text.back(), u'\r');
    TTempDir Dir;
    try {
        TExplorerFileStream Reader(ToString(Dir / "missing.sou"));
        FAIL() << "no error";
    } catch (const EFOpenError& Error) {
        EXPECT_EQ(Error.Message(), u"Cannot open file \"" + ToString(Dir / "missing.sou") + u"\". " + Text);
    }
}

TEST(Windows, OutputNamesUseTheBackslashWithOrWithoutOneGiven)
{
    TTempDir Dir;
    const fs::path Out = Dir.Path() / L"Stimmen \u00fc\u4e2d";
    fs::create_directory(Out);
    TSouBuilder Sou;
    // Ten entries, so that a two-digit name comes up too: numbers aren't padded with zeros.
    for (int I = 0; I < 10; ++I)
        Sou.Add({.Samples = Ramp(5)});
    WriteBytes(Dir / "monster.sou", Sou.Bytes());
    TLineExtractor Extractor;
    const String Folder = ToString(Out);
    ASSERT_NE(Folder.back(), u'\\');
    EXPECT_EQ(Extractor.Run(ToString(Dir / "monster.sou"), Folder),
              std::vector<String>{u"All done! 10 files dumped"});
    for (const char* Name : {"1.wav", "2.wav", "10.wav"})
        EXPECT_TRUE(fs::exists(Out / Name)) << Name;
    // Removed so that its return proves the second run wrote into the same folder.
    fs::remove(Out / "10.wav");
    Extractor.Run(ToString(Dir / "monster.sou"), Folder + u"\\");
    EXPECT_TRUE(fs::exists(Out / "10.wav")) << "the same names with a trailing backslash";
    // Still ten files: the second run replaced the others and added none under a different name.
    EXPECT_EQ(std::distance(fs::directory_iterator(Out), fs::directory_iterator()), 10);
}

TEST(Windows, TheExecutableCarriesItsManifestVersionAndIcon)
{
    HMODULE Self = GetModuleHandleW(nullptr);
    EXPECT_NE(FindResourceW(Self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)), nullptr) << "manifest";
    EXPECT_NE(FindResourceW(Self, L"MAINICON", MAKEINTRESOURCEW(14)), nullptr) << "icon group";

    wchar_t Path[MAX_PATH];
    GetModuleFileNameW(Self, Path, MAX_PATH);
    DWORD Ignored = 0;
    const DWORD Size = GetFileVersionInfoSizeW(Path, &Ignored);
    // A size of 0 means there is no version resource, and nothing below could be read.
    ASSERT_GT(Size, 0u);
    std::vector<char> Info(Size);
    ASSERT_TRUE(GetFileVersionInfoW(Path, 0, Size, Info.data()));
    VS_FIXEDFILEINFO* Fixed = nullptr;
    UINT Length = 0;
    // Fixed points into Info and is no copy, so Info has to stay alive and unchanged while it is
    // used.
    ASSERT_TRUE(VerQueryValueW(Info.data(), L"\\", reinterpret_cast<void**>(&Fixed), &Length));
    // The high word is the major number and the low word the minor one.
    EXPECT_EQ(Fixed->dwFileVersionMS, 0x00000001u); // 0.1
    EXPECT_EQ(Fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(Fixed->dwProductVersionMS, 0x00000001u);
    EXPECT_EQ(Fixed->dwProductVersionLS, 0u);
    DWORD* Translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(Info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&Translation),
                               &Length));
    ASSERT_EQ(Length, 4u) << "one string table";
    // The low word is the language and the high word the code page. 1252 is 0x04E4, so together
    // they form the table name 040904E4 used below.
    EXPECT_EQ(LOWORD(*Translation), 0x0409);
    EXPECT_EQ(HIWORD(*Translation), 1252);
    wchar_t* Version = nullptr;
    ASSERT_TRUE(VerQueryValueW(Info.data(), L"\\StringFileInfo\\040904E4\\FileVersion",
                               reinterpret_cast<void**>(&Version), &Length));
    // The text is stored apart from the numbers above and has to agree with them: 0.1 and 0.0 make
    // 0.1.0.0.
    EXPECT_STREQ(Version, L"0.1.0.0");
}

} // namespace
