// The window as a desktop shows it: at the font the desktop gives Qt
// through Qt's GTK theme, on a real X server (at_desktop.sh), read back
// from the server's own pixels, or as a Wayland client (the Wayland stage).

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <filesystem>
#include <map>

#include "TDialogSteps.h"
#include "TModalScript.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "formMain.h"
#include "uCommandLinkButton.h"
#include "uOsVersion.h"

namespace fs = std::filesystem;

void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }
void PrintTo(const QSize& Size, std::ostream* Out) { *Out << Size.width() << " x " << Size.height(); }

namespace {

QString Q(const fs::path& Path) { return QString::fromStdString(Path.string()); }

// The fonts the rows run at, as a desktop names them, and whether the
// window's own 320 x 223 holds the button's texts at that font: GNOME's
// and Plasma's defaults, and a large one.
const std::map<QString, bool> KeepsItsSize = {
    {"Cantarell 11", true},
    {"Noto Sans 10", true},
    {"Cantarell 14", false},
};

QString DesktopFont() { return QString::fromLocal8Bit(qgetenv("SPEECH_DESKTOP_FONT")); }

// Where the log's last line stands in its viewport: whole inside it, from
// its first character to its last, or not.
bool LastLineInView(const QPlainTextEdit* Log, QString* Where)
{
    QTextCursor End(Log->document());
    End.movePosition(QTextCursor::End);
    QTextCursor Start = End;
    Start.movePosition(QTextCursor::StartOfBlock);
    const QRect View = Log->viewport()->rect(), First = Log->cursorRect(Start), Last = Log->cursorRect(End);
    *Where = QStringLiteral("the last line runs from y %1 to %2 in a view %3 high")
                 .arg(First.top())
                 .arg(Last.bottom())
                 .arg(View.height());
    return View.contains(First) && View.contains(Last);
}

class AtTheDesktopsFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetOsMajorVersion = [] { return 10; };
        // The caret drawn steadily, so that the screen and a fresh drawing
        // of the window can be compared at any moment.
        QApplication::setCursorFlashTime(0);
        // A path long enough to wrap in the log, as real ones do.
        const fs::path Folder = Dir / "Games" / "Brinmoor talkie prototype" / "speech";
        fs::create_directories(Folder);
        Source = Folder / "monster.sou";
        fs::create_directory(Out);
        TSouBuilder Sou;
        for (int I = 0; I < 12; ++I)
            Sou.Add({.Samples = Ramp(100), .Terminator = 5});
        WriteBytes(Source, Sou.Bytes());
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
    void TearDown() override { GetOsMajorVersion = RealOsMajorVersion; }

    void Run()
    {
        TModalScript Script({ChooseFile(Q(Source)), ChooseFolder(Q(Out))});
        QTest::mouseClick(Form.btnChooseSource, Qt::LeftButton);
        ASSERT_EQ(Script.Left(), 0u) << "a dialog expected did not appear";
        ASSERT_EQ(Form.memoLog->document()->lastBlock().text(), "All done! 12 files dumped");
    }

    // What the X server shows of the window must be what the window draws
    // afresh: no row left behind by a scroll or an edit. X's copy of the
    // window alone: the subsurfaces that left GNOME's old rows on screen
    // are Wayland's, which the window's tests and the GNOME row of
    // scripts/wayland.sh look for.
    void ExpectXShowsWhatTheWindowDraws(const char* After)
    {
        // A Wayland client can't read back what the compositor shows.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        // Whatever was asked to be painted is painted and sent.
        QTest::qWait(100);
        const QImage Shown = Form.screen()->grabWindow(Form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QImage Fresh = Form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Shown.size(), Fresh.size());
        int Stale = 0;
        for (int Y = 0; Y < Shown.height(); ++Y)
            for (int X = 0; X < Shown.width(); ++X)
                Stale += Shown.pixel(X, Y) != Fresh.pixel(X, Y);
        EXPECT_EQ(Stale, 0) << "pixels on screen that the window no longer draws, after " << After;
    }

    TTempDir Dir;
    fs::path Source;
    fs::path Out = Dir / "out";
    TfrmMain Form;
};

TEST_F(AtTheDesktopsFont, TheProgramTakesTheDesktopsFont)
{
    ASSERT_TRUE(KeepsItsSize.count(DesktopFont())) << "no row for " << DesktopFont().toStdString();
    const QString Family = DesktopFont().section(u' ', 0, -2);
    const int Points = DesktopFont().section(u' ', -1).toInt();
    EXPECT_EQ(QApplication::font().family(), Family) << "Qt's GTK theme did not give the desktop's font";
    EXPECT_EQ(QApplication::font().pointSize(), Points);
    EXPECT_EQ(QFontInfo(Form.memoLog->font()).family(), Family) << "the font is not installed";
    EXPECT_EQ(Form.font(), QApplication::font());
}

// The button shows its caption and note whole. The window keeps its own
// size where they fit and grows, by no more than they need, where not.
TEST_F(AtTheDesktopsFont, TheButtonsTextsAreWholeAndTheWindowGrowsOnlyWhereTheyNeedIt)
{
    const TCommandLinkButton* Button = Form.btnChooseSource;
    const QRect Inside = Button->rect().adjusted(1, 1, -1, -1);
    const QRect Caption = Button->CaptionRect(), Note = Button->NoteRect();
    EXPECT_TRUE(Inside.contains(Caption)) << "caption cut at " << Button->width() << "x" << Button->height();
    EXPECT_TRUE(Inside.contains(Note)) << "note cut at " << Button->width() << "x" << Button->height();
    // The texts as the font sets them at the width they are given.
    QFont Bold = Button->font();
    Bold.setBold(true);
    const int CaptionHigh =
        QFontMetrics(Bold).boundingRect(QRect(0, 0, Caption.width(), 10000), Qt::TextWordWrap, Button->text()).height();
    const int NoteHigh = QFontMetrics(Button->font())
                             .boundingRect(QRect(0, 0, Note.width(), 10000), Qt::TextWordWrap, Button->description())
                             .height();
    EXPECT_GE(Caption.height(), CaptionHigh);
    EXPECT_GE(Note.height(), NoteHigh);
    EXPECT_EQ(Form.memoLog->geometry(), QRect(0, Form.height() - 139, Form.width(), 139));
    EXPECT_LT(Button->geometry().bottom(), Form.memoLog->y()) << "the log covers no part of the button";
    if (KeepsItsSize.at(DesktopFont())) {
        EXPECT_EQ(Form.size(), QSize(320, 223)) << "the texts fit: the window keeps its own size";
    } else {
        EXPECT_GT(Form.height(), 223) << "the texts don't fit: the window grows";
        // Its margins of 8 above and below, and no more than a line between
        // caption and note.
        EXPECT_LE(Button->height(), 8 + CaptionHigh + QFontMetrics(Button->font()).height() + NoteHigh + 8)
            << "the button is taller than its texts need";
    }
}

// A person waits for the run's answer: its last line is in view once the
// run ends, however much the desktop's font makes of the welcome text, and
// the X server shows the window as it draws itself after the run,
// Ctrl+End, a scroll and typing.
TEST_F(AtTheDesktopsFont, AfterARunItsLastLineIsInViewAndXShowsWhatTheWindowDraws)
{
    Run();
    QString Where;
    EXPECT_TRUE(LastLineInView(Form.memoLog, &Where)) << Where.toStdString();
    ExpectXShowsWhatTheWindowDraws("the run");

    Form.memoLog->setFocus();
    QTest::keyClick(Form.memoLog, Qt::Key_Home, Qt::ControlModifier);
    ExpectXShowsWhatTheWindowDraws("Ctrl+Home");
    QTest::keyClick(Form.memoLog, Qt::Key_End, Qt::ControlModifier);
    ExpectXShowsWhatTheWindowDraws("Ctrl+End");
    QScrollBar* Bar = Form.memoLog->verticalScrollBar();
    Bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    ExpectXShowsWhatTheWindowDraws("a page up on the scroll bar");
    QTest::keyClicks(Form.memoLog, "typed by the user");
    ExpectXShowsWhatTheWindowDraws("typing");
}

// Text the user typed into the log, and the log scrolled to its top before
// the next run: the run's lines come after the typing, and its last line
// is in view when it ends.
TEST_F(AtTheDesktopsFont, ARunAfterTypingAndScrollingToTheTopEndsWithItsLastLineInView)
{
    // The two lines of a click whose folder is not chosen are in view too.
    {
        TModalScript Script({ChooseFile(Q(Source)), Cancel()});
        QTest::mouseClick(Form.btnChooseSource, Qt::LeftButton);
        ASSERT_EQ(Script.Left(), 0u);
        QString Where;
        EXPECT_TRUE(LastLineInView(Form.memoLog, &Where)) << "after the header lines: " << Where.toStdString();
    }
    Run();
    Form.memoLog->setFocus();
    QTest::keyClick(Form.memoLog, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Form.memoLog, " typed by the user");
    Form.memoLog->verticalScrollBar()->setValue(0);
    QTest::qWait(50);
    Run();
    QString Where;
    EXPECT_TRUE(LastLineInView(Form.memoLog, &Where)) << Where.toStdString();
    const QStringList Lines = Form.memoLog->toPlainText().split(u'\n');
    EXPECT_TRUE(Lines.contains("All done! 12 files dumped typed by the user")) << "the typing stays where it was";
    ExpectXShowsWhatTheWindowDraws("the second run");
}

} // namespace
