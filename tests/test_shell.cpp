// The shell's rules that every front end shares: the error box's caption and
// its full stop, and the order of the click flow.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CommandArgCases.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "uClickFlow.h"
#include "uOsVersion.h"
#include "uShellRules.h"

namespace {

// Checks the rules the front ends share, first the ShellRules functions through tables of inputs
// and results, then TClickFlow through TScriptedFlow. That subclass answers the dialogs from
// preset fields and records what was asked, logged and shown as an error, so a whole flow runs
// without a window. The ClickFlow fixture writes a one-sound file, points the script at it and
// swaps the global GetOsMajorVersion, which it puts back afterwards.
TEST(ShellRules, TitleComesFromTheExecutableName)
{
    // The folder is dropped, the name is cut at its first dot, the first letter is kept and the
    // rest lowered: "/usr/bin/SPEECH.EXE" gives "SPEECH", then "Speech". A name that starts with a
    // dot leaves an empty title.
    const std::pair<String, String> Cases[] = {
        {u"/usr/bin/SPEECH.EXE", u"Speech"},   {u"/usr/bin/My.Tool.exe", u"My"}, {u"my.tool.exe", u"my"},
        {u"speech-extractor", u"speech-extractor"}, {u"/opt/X", u"X"},         {u"ABC", u"Abc"},
        {u"/opt/.hidden", u""}};
    for (const auto& [Exe, Title] : Cases)
        EXPECT_EQ(ShellRules::TitleFromExecutable(Exe), Title) << StringToUtf8(Exe);
#ifdef _WIN32
    // On Windows a backslash ends the folder part, and so does a drive's colon with no slash after
    // it.
    EXPECT_EQ(ShellRules::TitleFromExecutable(u"C:\\Tools\\SPEECH.EXE"), u"Speech");
    EXPECT_EQ(ShellRules::TitleFromExecutable(u"C:SPEECH.EXE"), u"Speech");
#endif
}

// Each code unit lowers to exactly one other, so U+0130 becomes a plain i with no combining dot
// after it.
TEST(ShellRules, TheTitlesLowerCaseIsUnicodesWhateverTheSystemOrLocale)
{
    // Latin, Greek (a capital sigma lowers to the medial form: a code unit
    // at a time knows no word's end) and Cyrillic; letters with no lower
    // case of their own, and surrogates, stay.
    const std::pair<String, String> Cases[] = {
        {u"/opt/SPR\u00DCCHE.EXE", u"Spr\u00FCche"},
        {u"/opt/\u039B\u038C\u0393\u039F\u03A3.exe", u"\u039B\u03CC\u03B3\u03BF\u03C3"},
        {u"/opt/\u041F\u0420\u0418\u0412\u0415\u0422", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {u"/opt/A\u0130\u1E9E\u2C6F\uFF21", u"Ai\u00DF\u0250\uFF41"},
        {u"/opt/X\u00DF\u00FF\u4E2D\U0001F600", u"X\u00DF\u00FF\u4E2D\U0001F600"},
    };
    for (const auto& [Exe, Title] : Cases)
        EXPECT_EQ(ShellRules::TitleFromExecutable(Exe), Title) << StringToUtf8(Exe);
}

TEST(ShellRules, AFullStopIsAddedOnlyAfterCharactersAboveIt)
{
    // The last character is compared with the full stop, 0x2E. The comma (0x2C) and dash (0x2D)
    // lie below it and add nothing; the slash (0x2F) lies just above and gets a stop. Empty text
    // stays empty.
    const std::pair<String, String> Cases[] = {
        {u"Stream read error", u"Stream read error."}, {u"Ends in a stop.", u"Ends in a stop."},
        {u"Bang!", u"Bang!"}, {u"Space ", u"Space "}, {u"(paren)", u"(paren)"}, {u"comma,", u"comma,"},
        {u"dash-", u"dash-"}, {u"", u""}, {u"slash/", u"slash/."}, {u"digit 7", u"digit 7."}};
    for (const auto& [Text, Shown] : Cases)
        EXPECT_EQ(ShellRules::ErrorBoxText(Text), Shown) << StringToUtf8(Text);
}

TEST(ShellRules, TheCommandLinesArgumentsAreReadInOrder)
{
    for (const TCommandArgCase& Case : CommandArgCases()) {
        SCOPED_TRACE(ShownArgs(Case.Args));
        std::vector<String> Args;
        for (const std::string& Arg : Case.Args)
            Args.push_back(Utf8ToString(Arg));
        const ShellRules::TCommandArgs Got = ShellRules::ParseCommandArgs(Args);
        // Compared as integers, so a mismatch prints as two plain numbers.
        EXPECT_EQ(static_cast<int>(Got.Action), static_cast<int>(Case.Action));
        EXPECT_EQ(StringToUtf8(Got.Source), Case.Source);
        EXPECT_EQ(StringToUtf8(Got.Dest), Case.Dest);
        EXPECT_EQ(StringToUtf8(Got.Problem), Case.Problem);
    }
}

TEST(OsVersion, TheRealMajorVersionIsAPositiveNumber) { EXPECT_GT(RealOsMajorVersion(), 0); }

// The flow with scripted dialogs; what it logs and which folder dialog it
// asks.
class TScriptedFlow : public TClickFlow {
public:
    // Lines, Asked and Errors grow from flow to flow; a test that counts one click's entries has
    // to clear them first.
    std::vector<String> Lines;
    std::vector<String> Asked;
    bool ConfirmFile = true, ConfirmFolder = true;
    String File, Folder;

    std::vector<String> Errors;

    // Click runs the flow from the file dialog on, while Drop enters it with the source already
    // known. Both go through RunGuarded, which catches errors and refuses a second flow.
    void Click() { RunGuarded([this] { RunClickFlow(); }); }
    void Drop(const String& Source) { RunGuarded([&] { RunFromSource(Source); }); }
    void Guard(const std::function<void()>& Flow) { RunGuarded(Flow); }

private:
    void ShowError(const String& Text) override { Errors.push_back(Text); }
    void Log(const String& Text) override { Lines.push_back(Text); }
    bool ExecuteOpenDialogFile(String& Path) override
    {
        Asked.push_back(u"file");
        // The path is filled in even when the answer is a cancel, so the flow has to go by the
        // returned value, not by whether a path arrived.
        Path = File;
        return ConfirmFile;
    }
    bool ExecuteFileOpenDialogFolder(String& Path) override
    {
        // Both folder dialogs give the same answer; only the word recorded in Asked tells which
        // one the flow chose.
        Asked.push_back(u"item");
        Path = Folder;
        return ConfirmFolder;
    }
    bool ExecuteBrowseForFolder(String& Path) override
    {
        Asked.push_back(u"browse");
        Path = Folder;
        return ConfirmFolder;
    }
};

class ClickFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        TSouBuilder Sou;
        // One sound in the source is why the tests expect a single 1.wav and "1 files dumped".
        Sou.Add({.Samples = Ramp(10)});
        WriteBytes(Dir / "monster.sou", Sou.Bytes());
        Flow.File = ToString(Dir / "monster.sou");
        Flow.Folder = ToString(Dir.Path());
        // A fixed 10 makes the choice of folder dialog independent of the machine the tests run
        // on.
        GetOsMajorVersion = [] { return 10; };
    }
    void TearDown() override { GetOsMajorVersion = RealOsMajorVersion; }

    TTempDir Dir;
    TScriptedFlow Flow;
    const String Stars = String(48, u'*');
};

TEST_F(ClickFlow, CancelsAndEmptyPathsStopWhereTheyShould)
{
    Flow.ConfirmFile = false;
    Flow.Click();
    // Cancelling the file dialog ends the flow before the header lines and before a folder is
    // asked for.
    EXPECT_TRUE(Flow.Lines.empty());
    EXPECT_EQ(Flow.Asked, std::vector<String>{u"file"});

    Flow.ConfirmFile = true;
    Flow.ConfirmFolder = false;
    Flow.Click();
    // The header lines are logged before the folder dialog opens, so a cancel there leaves these
    // two and no closing line.
    EXPECT_EQ(Flow.Lines, (std::vector<String>{Stars, u"Opened " + Flow.File}));

    // Confirmed without a path: nothing to write into.
    Flow.ConfirmFolder = true;
    Flow.Folder.clear();
    Flow.Lines.clear();
    Flow.Click();
    EXPECT_EQ(Flow.Lines.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(Dir / "1.wav"));
}

TEST_F(ClickFlow, TheMajorVersionPicksTheFolderDialog)
{
    GetOsMajorVersion = [] { return 5; };
    Flow.Click();
    GetOsMajorVersion = [] { return 6; };
    Flow.Click();
    // The limit lies between 5 and 6: below 6 the flow browses, from 6 on it uses the item dialog.
    EXPECT_EQ(Flow.Asked, (std::vector<String>{u"file", u"browse", u"file", u"item"}));
    EXPECT_EQ(Flow.Lines.back(), u"All done! 1 files dumped");
    EXPECT_TRUE(std::filesystem::exists(Dir / "1.wav"));
}

TEST_F(ClickFlow, AnErrorEndsTheFlowInTheErrorBoxAndOneFlowRunsAtATime)
{
    Flow.File = ToString(Dir / "missing.sou");
    Flow.Click();
    ASSERT_EQ(Flow.Errors.size(), 1u);
    EXPECT_EQ(Flow.Errors[0].rfind(u"Cannot open file \"" + Flow.File + u"\". ", 0), 0u);
    // Busy must be cleared on the error path as well, or every later click would be refused.
    EXPECT_FALSE(Flow.Busy());

    // An ordinary std::exception ends in the box too, with its text handed to ShowError as it is,
    // without an added full stop.
    Flow.Guard([] { throw std::runtime_error("out of luck"); });
    EXPECT_EQ(Flow.Errors.back(), u"out of luck");

    bool Nested = false;
    Flow.Guard([&] {
        EXPECT_TRUE(Flow.Busy());
        // Flow.File still names the missing file, so a drop that was taken would add two more log
        // lines. The refusal throws nothing, and the outer flow goes on to set Nested.
        Flow.Drop(Flow.File); // a drop while a flow runs is not taken
        Nested = true;
    });
    EXPECT_TRUE(Nested);
    EXPECT_EQ(Flow.Lines.size(), 2u) << "only the first flow's two lines";
    EXPECT_FALSE(Flow.Busy());
}

TEST_F(ClickFlow, ADroppedFileStartsAtTheHeaderLines)
{
    Flow.Drop(Flow.File);
    // With the source given, the file dialog is skipped and only the folder is asked for.
    EXPECT_EQ(Flow.Asked, std::vector<String>{u"item"});
    EXPECT_EQ(Flow.Lines, (std::vector<String>{Stars, u"Opened " + Flow.File, u"All done! 1 files dumped"}));
}
#ifndef _WIN32

TEST_F(ClickFlow, TheLogAndTheErrorBoxShowLinuxNamesThatArentUtf8Apart)
{
    // Latin-1 names: the file and folder are the system's, byte for byte,
    // and each byte that isn't UTF-8 is shown as \xE9 or \xE8.
    const struct {
        std::string Source, Folder, Shown;
    } Table[] = {
        {"monster-\xE9.sou", "voix-\xE9t\xE9", "monster-\\xE9.sou"},
        {"monster-\xE8.sou", "voix-\xE8t\xE8", "monster-\\xE8.sou"},
    };
    const std::string Where = Dir.Path().string() + "/";
    for (const auto& Case : Table) {
        SCOPED_TRACE(Case.Shown);
        std::filesystem::copy_file(Dir / "monster.sou", Dir / Case.Source);
        std::filesystem::create_directory(Dir / Case.Folder);
        // Cleared for each case, so that index 1 below is this click's "Opened" line.
        Flow.Lines.clear();
        Flow.File = ToString(Dir / Case.Source);
        Flow.Folder = ToString(Dir / Case.Folder);
        Flow.Click();
        ASSERT_EQ(Flow.Lines.size(), 3u);
        // No ShownText is needed here: the flow has already made the text presentable when it
        // reaches Log, and the same holds for ShowError below.
        EXPECT_EQ(StringToUtf8(Flow.Lines[1]), "Opened " + Where + Case.Shown);
        EXPECT_EQ(Flow.Lines[2], u"All done! 1 files dumped");
        // The file lands in the folder with the raw bytes in its name, so the escaped form is for
        // display only and never used as a path.
        EXPECT_TRUE(std::filesystem::exists(Dir / Case.Folder / "1.wav"));

        Flow.File = ToString(Dir / ("gone-" + Case.Source));
        Flow.Click();
        // Stops the test here if no error came, since back() on an empty vector is undefined.
        ASSERT_FALSE(Flow.Errors.empty());
        EXPECT_EQ(StringToUtf8(Flow.Errors.back()),
                  "Cannot open file \"" + Where + "gone-" + Case.Shown + "\". " + MissingFileReason());
    }
}
#endif

} // namespace
