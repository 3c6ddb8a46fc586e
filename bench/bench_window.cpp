// Times the Qt window's whole click flow, with the dialogs' answers
// supplied, on Qt's offscreen platform, against extract_driver on the same
// file: 100,000 entries that each log a line, the worst case for the log.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_window [ENTRIES]
//
// The window appends each line to its log as it is logged, as the driver
// prints it. Target: the window within 1.5 x the driver (medians of 5).

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include <QPlainTextEdit>

#include "TDriverRun.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "formMain.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The window with the user's answers given: this file, this folder.
class TAnsweredForm : public TfrmMain {
public:
    TAnsweredForm(String Source, String Folder) : FSource(std::move(Source)), FFolder(std::move(Folder)) {}

private:
    bool ExecuteOpenDialogFile(String& Path) override
    {
        Path = FSource;
        return true;
    }
    bool ExecuteFileOpenDialogFolder(String& Path) override
    {
        Path = FFolder;
        return true;
    }
    bool ExecuteBrowseForFolder(String& Path) override { return ExecuteFileOpenDialogFolder(Path); }

    String FSource, FFolder;
};

void Empty(const fs::path& Folder)
{
    fs::remove_all(Folder);
    fs::create_directory(Folder);
}

double Window(const fs::path& Source, const fs::path& Folder, int Entries)
{
    TAnsweredForm Form(ToString(Source), ToString(Folder));
    Form.show();
    QApplication::processEvents();
    const auto Start = Clock::now();
    Form.btnChooseSourceClick();
    QApplication::processEvents(); // what the run left for the screen
    const double Took = std::chrono::duration<double>(Clock::now() - Start).count();
    // 7 lines of its own, 2 header lines, one line per entry, the count.
    if (Form.memoLog->document()->blockCount() != 7 + 2 + Entries + 1)
        std::abort();
    return Took;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const int Entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    constexpr int Runs = 5;
    TTempDir Dir;
    const fs::path Source = Dir / "monster.sou", Out = Dir / "out";
    {
        // A terminator that is not 0: one log line per entry.
        TSouBuilder Sou;
        for (int I = 0; I < Entries; ++I)
            Sou.Add({.Samples = {static_cast<uint8_t>(I), 0x80}, .Terminator = 5});
        WriteBytes(Source, Sou.Bytes());
    }
    std::vector<double> Drivers, Windows;
    for (int Run = 0; Run < Runs; ++Run) {
        Empty(Out);
        Drivers.push_back(RunDriver(Source, Out).Seconds);
        Empty(Out);
        Windows.push_back(Window(Source, Out, Entries));
    }
    const double D = Median(Drivers), W = Median(Windows);
    std::printf("speech file: %d entries, each logging a line\n", Entries);
    std::printf("extract_driver:          median %.3f s of %d runs\n", D, Runs);
    std::printf("the window's click flow: median %.3f s of %d runs\n", W, Runs);
    std::printf("window / driver: %.2f (target <= 1.5)\n", W / D);
    const bool Ok = W / D <= 1.5;
    std::printf("%s\n", Ok ? "target met" : "TARGET MISSED");
    return Ok ? 0 : 1;
}
