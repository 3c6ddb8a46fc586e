// The main window on Qt's offscreen platform: its set-up, the click flow
// through the real dialogs, the error box and the layout.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QCompleter>
#include <QMimeData>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QCloseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>

#include "TDialogSteps.h"
#include "TModalScript.h"
#include "THeldElsewhere.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "formMain.h"
#include "uArtwork.h"
#include "uCommandLinkButton.h"
#include "uDrawnIconEngine.h"
#include "uOsVersion.h"

namespace fs = std::filesystem;

// Readable failure messages for Qt's strings.
void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace {

const QStringList InitialLines = {
    "Brinmoor Vadaze Speech Extractor",
    "Version 0.1",
    "By the Speech Extractor contributors",
    "https://speech-extractor.example.org/",
    "",
    "Extracts the speech samples from the monster.sou file in the ",
    "Brinmoor talkie prototype.",
};

const QString Stars = QString(48, u'*');

QString Q(const fs::path& Path) { return QString::fromStdString(Path.string()); }

// The error box: its caption, icon and text are checked, then it is closed.
TModalScript::TStep ExpectErrorBox(const QString& Text)
{
    return [Text](QWidget* Dialog) {
        auto* Box = qobject_cast<QMessageBox*>(Dialog);
        ASSERT_NE(Box, nullptr) << "expected the error box";
        EXPECT_EQ(Box->windowTitle(), "ui_tests");
        EXPECT_EQ(Box->icon(), QMessageBox::Critical);
        EXPECT_EQ(Box->text(), Text);
        EXPECT_EQ(Box->standardButtons(), QMessageBox::Ok);
        QMetaObject::invokeMethod(Box->button(QMessageBox::Ok), "click", Qt::QueuedConnection);
    };
}

// The window, noting for each log line whether the pointer showed the
// program busy when it was written.
class TProbedForm : public TfrmMain {
public:
    std::vector<bool> BusyAtLine;
    // Whether each line was the log's last as soon as it was logged.
    std::vector<bool> ShownAtOnce;

protected:
    void Log(const String& Text) override
    {
        const QCursor* Pointer = QGuiApplication::overrideCursor();
        BusyAtLine.push_back(Pointer && Pointer->shape() == Qt::WaitCursor);
        TfrmMain::Log(Text);
        ShownAtOnce.push_back(memoLog->document()->lastBlock().text() == QString::fromStdU16String(Text));
    }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whatever this machine runs, take the pick-folders branch unless a
        // test says otherwise.
        GetOsMajorVersion = [] { return 10; };
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
        fs::create_directory(Out);
        TSouBuilder Sou;
        Sou.Add({.Samples = Ramp(100)});
        // The file ends right after this entry's codec byte.
        const auto Unmanaged = Sou.Add({.Codec = 2, .BlockLength = 52});
        WriteBytes(Source, Sou.Bytes());
        CodecLine = QStringLiteral("Unmanaged codec 2 at offset %1").arg(Unmanaged.Codec);
    }
    void TearDown() override { GetOsMajorVersion = RealOsMajorVersion; }

    // A real click, so that errors travel the way they do for a user.
    void Click(std::vector<TModalScript::TStep> Steps)
    {
        TModalScript Script(std::move(Steps));
        QTest::mouseClick(Form.btnChooseSource, Qt::LeftButton);
        EXPECT_EQ(Script.Left(), 0u) << "a dialog expected did not appear";
    }
    QStringList Lines() const { return Form.memoLog->toPlainText().split(u'\n'); }
    QStringList NewLines() const { return Lines().mid(InitialLines.size()); }

    TTempDir Dir;
    fs::path Source = Dir / "monster.sou";
    fs::path Out = Dir / "out";
    QString CodecLine;
    TProbedForm Form;
};

TEST_F(MainWindow, OpensWithItsSetUp)
{
    EXPECT_EQ(Form.windowTitle(), "Brinmoor Vadaze Speech Extractor");
    EXPECT_EQ(Lines(), InitialLines);
    EXPECT_EQ(Form.btnChooseSource->text(), "Select the monster.sou file");
    EXPECT_EQ(Form.btnChooseSource->description(), "Then choose where to save the files");
    EXPECT_TRUE(Form.memoLog->hasFocus());
    EXPECT_FALSE(Form.memoLog->isReadOnly());
    QTest::keyClick(Form.memoLog, Qt::Key_Tab);
    EXPECT_TRUE(Form.btnChooseSource->hasFocus()) << "the button comes after the log in tab order";
    EXPECT_FALSE(Form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(Form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(Form.size(), QSize(320, 223));
    EXPECT_EQ(Form.btnChooseSource->geometry(), QRect(8, 8, 307, 65));
    EXPECT_EQ(Form.memoLog->geometry(), QRect(0, 84, 320, 139));
    EXPECT_EQ(Form.ImageListLarge.Count(), 3);
    EXPECT_EQ(Form.ImageListLarge.Image(0).size(), QSize(32, 32));
    EXPECT_FALSE(Form.btnChooseSource->icon().isNull());
    EXPECT_EQ(Form.OpenDialogFile.Filter, "monster.sou files|monster.sou");
}

TEST_F(MainWindow, EnterKeypadEnterAndSpacePressTheFocusedButtonWhichShowsItsFocus)
{
    const QImage Unfocused = Form.btnChooseSource->grab().toImage();
    QTest::keyClick(Form.memoLog, Qt::Key_Tab);
    ASSERT_TRUE(Form.btnChooseSource->hasFocus());
    EXPECT_NE(Form.btnChooseSource->grab().toImage(), Unfocused) << "a focus mark shows";

    const std::pair<Qt::Key, Qt::KeyboardModifiers> Keys[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& [Key, Modifiers] : Keys) {
        TModalScript Script({Cancel()});
        QTest::keyClick(Form.btnChooseSource, Key, Modifiers);
        // Enter shows the press a moment before the click comes.
        for (int I = 0; I < 40 && Script.Left() > 0; ++I)
            QTest::qWait(50);
        EXPECT_EQ(Script.Left(), 0u) << "the key did not press the button: " << Key;
    }
    EXPECT_EQ(Lines(), InitialLines);
}

TEST_F(MainWindow, ScreenReadersGetNamesAndTheNote)
{
    // The window itself is a window, named with its caption.
    QAccessibleInterface* Window = QAccessible::queryAccessibleInterface(&Form);
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(Window->role(), QAccessible::Window);
    EXPECT_EQ(Window->text(QAccessible::Name), "Brinmoor Vadaze Speech Extractor");
    QAccessibleInterface* Button = QAccessible::queryAccessibleInterface(Form.btnChooseSource);
    ASSERT_NE(Button, nullptr);
    EXPECT_EQ(Button->text(QAccessible::Name), "Select the monster.sou file");
    EXPECT_EQ(Button->text(QAccessible::Description), "Then choose where to save the files");
    QAccessibleInterface* Log = QAccessible::queryAccessibleInterface(Form.memoLog);
    ASSERT_NE(Log, nullptr);
    EXPECT_EQ(Log->text(QAccessible::Name), "Log");
}

TEST_F(MainWindow, HasNoMinimumSizeAndTheCaptionWraps)
{
    const int OneLine = QFontMetrics(Form.btnChooseSource->font()).height();
    EXPECT_LT(Form.btnChooseSource->CaptionRect().height(), 2 * OneLine) << "one line at full width";
    Form.resize(140, 223);
    QTest::qWait(20);
    EXPECT_GE(Form.btnChooseSource->CaptionRect().height(), 2 * OneLine) << "wrapped when narrow";
    Form.resize(90, 60);
    QTest::qWait(20);
    EXPECT_EQ(Form.size(), QSize(90, 60));
    EXPECT_EQ(Form.memoLog->geometry(), QRect(0, 60 - 139, 90, 139)) << "the log keeps the bottom edge";
}

TEST_F(MainWindow, TheButtonShowsItsHotImageUnderTheMouse)
{
    // One pixel a logical pixel, whatever the screen's scale.
    const auto Shown = [&] { return Form.btnChooseSource->icon().pixmap(QSize(32, 32), 1.0).toImage(); };
    EXPECT_EQ(Shown(), Form.ImageListLarge.Image(0).toImage());
    QEvent Enter(QEvent::HoverEnter);
    QApplication::sendEvent(Form.btnChooseSource, &Enter);
    EXPECT_EQ(Shown(), Form.ImageListLarge.Image(2).toImage());
    QEvent Leave(QEvent::HoverLeave);
    QApplication::sendEvent(Form.btnChooseSource, &Leave);
    EXPECT_EQ(Shown(), Form.ImageListLarge.Image(0).toImage());
    EXPECT_EQ(Form.btnChooseSource->icon().pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage(), Form.ImageListLarge.Image(1).toImage());
}

// The button's picture is drawn in as many pixels as the screen gives it:
// at a scale of 2 it is the artwork drawn at 64 pixels, not 32 pixels made
// larger. These tests run again at scales 1.5 and 2.
TEST_F(MainWindow, TheButtonsPictureIsTheArtworkDrawnAtTheScreensScale)
{
    const QPixmap Grab = Form.btnChooseSource->grab();
    const qreal Scale = Grab.devicePixelRatio();
    EXPECT_EQ(Scale, Form.devicePixelRatio());
    const int Side = qRound(32 * Scale), At = qRound(8 * Scale);
    const QImage Shown = Grab.toImage().copy(At, At, Side, Side).convertToFormat(QImage::Format_ARGB32);
    // The artwork leaves its top left corner clear: the button's face.
    QImage Expected(Side, Side, QImage::Format_ARGB32);
    Expected.fill(Shown.pixel(0, 0));
    QPainter(&Expected).drawImage(0, 0, DrawFolderArrow(Side));
    int Worst = 0;
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X) {
            const QRgb A = Shown.pixel(X, Y), B = Expected.pixel(X, Y);
            Worst = std::max({Worst, std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)),
                              std::abs(qBlue(A) - qBlue(B))});
        }
    EXPECT_LE(Worst, 2) << "at scale " << Scale << " the picture is not the artwork drawn at " << Side << " pixels";
}

// Qt asks an icon engine for a scaled picture in device pixels before 6.8
// and in logical ones from 6.8 on; the engine answers by the Qt it runs on.
TEST(DrawnIconEngine, AnswersEachQtInItsOwnPixels)
{
    const TDrawnIconEngine Engine([](int Side, QIcon::Mode) { return DrawFolderArrow(Side); }, {QSize(32, 32)});
    struct {
        const char* Qt;
        QSize Asked;
    } const Rows[] = {{"6.4", QSize(64, 64)}, {"6.7.3", QSize(64, 64)}, {"6.8", QSize(32, 32)}, {"6.8.2", QSize(32, 32)}};
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Qt);
        const QPixmap Picture =
            Engine.ScaledPixmap(Row.Asked, QIcon::Normal, 2.0, QVersionNumber::fromString(QLatin1String(Row.Qt)));
        EXPECT_EQ(Picture.size(), QSize(64, 64)) << "the artwork drawn at 64 pixels for a screen at scale 2";
        EXPECT_EQ(Picture.devicePixelRatio(), 2.0);
        QImage Expected = DrawFolderArrow(64).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        Expected.setDevicePixelRatio(2.0);
        EXPECT_TRUE(Picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) == Expected)
            << "not the artwork drawn at 64 pixels";
    }
}

TEST_F(MainWindow, CancellingTheFileDialogLogsNothing)
{
    Click({Cancel()});
    EXPECT_EQ(Lines(), InitialLines);
}

TEST_F(MainWindow, CancellingTheFolderDialogLeavesTheTwoHeaderLines)
{
    Click({ChooseFile(Q(Source)), Cancel()});
    EXPECT_EQ(NewLines(), (QStringList{Stars, "Opened " + Q(Source)}));
    EXPECT_TRUE(fs::is_empty(Out));
}

TEST_F(MainWindow, ARunWritesTheFilesAndTwoRunsKeepBothRunsLines)
{
    const QStringList Run = {Stars, "Opened " + Q(Source), CodecLine, "All done! 2 files dumped"};
    Click({ChooseFile(Q(Source)), ChooseFolder(Q(Out))});
    EXPECT_EQ(NewLines(), Run);
    EXPECT_TRUE(fs::exists(Out / "1.wav"));
    EXPECT_FALSE(fs::exists(Out / "2.wav"));

    Form.memoLog->appendPlainText("typed by the user");
    Click({ChooseFile(Q(Source)), ChooseFolder(Q(Out))});
    EXPECT_EQ(NewLines(), Run + QStringList{"typed by the user"} + Run);
}

// The dialogs' windows are made before they show; the window's own
// controls must stay parts of it, not become native windows of their own
// (which Qt 6.4 on Wayland shows as subsurfaces, damaged in the wrong place).
TEST_F(MainWindow, TheDialogsLeaveTheWindowsControlsPartsOfIt)
{
    Click({ChooseFile(Q(Source)), ChooseFolder(Q(Out))});
    ASSERT_EQ(NewLines().last(), "All done! 2 files dumped");
    for (const QWidget* Control : Form.findChildren<QWidget*>()) {
        if (Control->window() != &Form)
            continue; // a dialog, or inside one
        EXPECT_FALSE(Control->testAttribute(Qt::WA_NativeWindow))
            << Control->metaObject()->className() << " " << Control->objectName().toStdString()
            << " became a native window";
    }
}

TEST_F(MainWindow, ALogOfManyLinesTakesEachAsItComesAndEndsScrolledToItsEnd)
{
    // Each entry's terminator is 5, so each logs a line.
    TSouBuilder Sou;
    for (int I = 0; I < 3000; ++I)
        Sou.Add({.Samples = Ramp(2), .Terminator = 5});
    WriteBytes(Source, Sou.Bytes());
    Click({ChooseFile(Q(Source)), ChooseFolder(Q(Out))});
    const QStringList Logged = NewLines();
    ASSERT_EQ(Logged.size(), 2 + 3000 + 1);
    EXPECT_TRUE(Logged[2].startsWith("Terminator byte not 0! At offset "));
    EXPECT_EQ(Logged.last(), "All done! 3000 files dumped");
    EXPECT_EQ(Form.ShownAtOnce, std::vector<bool>(2 + 3000 + 1, true));
    const QScrollBar* Bar = Form.memoLog->verticalScrollBar();
    EXPECT_GT(Bar->maximum(), 0);
    EXPECT_EQ(Bar->value(), Bar->maximum());

    // Lines typed meanwhile stay where they were typed: the next run's
    // lines come after them.
    Form.memoLog->appendPlainText("typed by the user");
    Click({ChooseFile(Q(Source)), ChooseFolder(Q(Out))});
    EXPECT_EQ(NewLines().mid(Logged.size(), 2), (QStringList{"typed by the user", Stars}));
    EXPECT_EQ(NewLines().last(), "All done! 3000 files dumped");
}

TEST_F(MainWindow, ANameThatIsNoFileEndsInTheErrorBoxAndTheWindowGoesOn)
{
    const fs::path Missing = Dir / "monster.sou.missing" / ".." / "typed.sou";
    const QString Full = Q(Dir / "typed.sou");
    Click({ChooseFile(Q(Missing)), ChooseFolder(Q(Out)),
           ExpectErrorBox("Cannot open file \"" + Full + "\". No such file or directory.")});
    ASSERT_GE(NewLines().size(), 2);
    EXPECT_EQ(NewLines()[0], Stars);
    EXPECT_EQ(NewLines().size(), 2);

    Click({ChooseFile(Q(Source)), ChooseFolder(Q(Out))});
    EXPECT_EQ(NewLines().last(), "All done! 2 files dumped");
}

TEST_F(MainWindow, ThePointerShowsTheProgramBusyDuringTheRunOnly)
{
    // Also when the run ends in the error box: not busy over it, nor after.
    const fs::path Missing = Dir / "typed.sou";
    const auto Box = ExpectErrorBox("Cannot open file \"" + Q(Missing) + "\". No such file or directory.");
    Click({ChooseFile(Q(Missing)), ChooseFolder(Q(Out)), [&](QWidget* Dialog) {
               EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "not busy over the error box";
               Box(Dialog);
           }});
    EXPECT_EQ(Form.BusyAtLine, (std::vector<bool>{false, false}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    Form.BusyAtLine.clear();
    Click({ChooseFile(Q(Source)), ChooseFolder(Q(Out))});
    EXPECT_EQ(Form.BusyAtLine, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Notes the first paint of what it watches, and then does Then.
class TPaintSeen : public QObject {
public:
    explicit TPaintSeen(std::function<void()> Then) : FThen(std::move(Then)) {}
    bool Seen() const { return FSeen; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            FThen();
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> FThen;
    bool FSeen = false;
};

// Another process holds the output folder, as another run writing there
// does: the run waits for its turn with the window painting, nothing
// written yet, and goes on once the other lets go; a source that can't be
// opened is reported then. A window closed during the wait makes no run.
// Either way the window keeps no hold on the folder afterwards.
TEST_F(MainWindow, ARunWaitsForTheFoldersTurnWithTheWindowPainting)
{
    const THold FolderByFlock = {O_RDONLY | O_DIRECTORY, [](int Fd) { return ::flock(Fd, LOCK_EX) == 0; }};
    const THold FolderIfFree = {O_RDONLY | O_DIRECTORY,
                                [](int Fd) { return ::flock(Fd, LOCK_EX | LOCK_NB) == 0; }};
    const fs::path Missing = Dir / "typed.sou";
    const struct {
        const char* What;
        fs::path Source;
        bool Close; // the window, during the wait; else the other lets go once it has painted
        QStringList Ends;
        std::vector<TModalScript::TStep> Then;
    } Rows[] = {
        {"a source that can't be opened", Missing, false, {},
         {ExpectErrorBox("Cannot open file \"" + Q(Missing) + "\". No such file or directory.")}},
        {"the other lets go", Source, false, {CodecLine, "All done! 2 files dumped"}, {}},
        {"the window closed", Source, true, {}, {}},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.What);
        const auto Before = NewLines().size();
        const QStringList Header = {Stars, "Opened " + Q(Row.Source)};
        std::optional<THeldElsewhere> Holder(std::in_place, Out, FolderByFlock);
        ASSERT_TRUE(Holder->Held());
        TPaintSeen Painted([&] { Holder.reset(); });
        bool Fired = false;
        QTimer During;
        During.setSingleShot(true);
        QObject::connect(&During, &QTimer::timeout, [&] {
            Fired = true;
            EXPECT_TRUE(fs::is_empty(Out)) << "written before the folder's turn";
            EXPECT_EQ(NewLines().mid(Before), Header) << "logged before the folder's turn";
            // The user's keys and clicks go nowhere while the window waits.
            QTest::keyClicks(Form.memoLog, QStringLiteral("zzq"));
            QTest::mouseClick(Form.btnChooseSource, Qt::LeftButton);
            if (Row.Close) {
                // As the window system closes it: an event to its window.
                QCoreApplication::postEvent(Form.windowHandle(), new QCloseEvent);
                return;
            }
            Form.memoLog->viewport()->installEventFilter(&Painted);
            Form.memoLog->viewport()->update();
        });
        // Due once the folder dialog is gone: the first events handled
        // after it are the run's.
        const auto ChooseOutThenTheTimer = [&](QWidget* Dialog) {
            QObject::connect(Dialog, &QObject::destroyed, &During, [&] { During.start(0); });
            ChooseFolder(Q(Out))(Dialog);
        };
        std::vector<TModalScript::TStep> Steps = {ChooseFile(Q(Row.Source)), ChooseOutThenTheTimer};
        Steps.insert(Steps.end(), Row.Then.begin(), Row.Then.end());
        Click(Steps);
        EXPECT_TRUE(Fired) << "the window handled nothing until the run's end";
        EXPECT_EQ(Painted.Seen(), !Row.Close) << "the window painted during the wait";
        EXPECT_FALSE(Form.memoLog->toPlainText().contains(QStringLiteral("zzq"))) << "keys typed during the wait";
        EXPECT_EQ(NewLines().mid(Before), Header + Row.Ends);
        EXPECT_EQ(fs::exists(Out / "1.wav"), !Row.Ends.isEmpty());
        Holder.reset();
        ASSERT_TRUE(THeldElsewhere(Out, FolderIfFree).Held()) << "the window still holds the folder";
        fs::remove(Out / "1.wav");
    }
}

// A drag onto the window, as the windowing system sends it.
bool DragAccepted(QWidget* Target, QMimeData* Data)
{
    QDragEnterEvent Enter(QPoint(10, 100), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Enter);
    return Enter.isAccepted();
}

TEST_F(MainWindow, OneDroppedFileStartsAtTheHeaderLinesAndNothingElseIsTaken)
{
    fs::create_directory(Dir / "a folder");
    const auto Urls = [](std::initializer_list<fs::path> Paths) {
        auto* Data = new QMimeData;
        QList<QUrl> List;
        for (const auto& Path : Paths)
            List << QUrl::fromLocalFile(Q(Path));
        Data->setUrls(List);
        return std::unique_ptr<QMimeData>(Data);
    };
    EXPECT_FALSE(DragAccepted(&Form, Urls({Source, Source}).get())) << "several files";
    EXPECT_FALSE(DragAccepted(&Form, Urls({Dir / "a folder"}).get())) << "a folder";
    EXPECT_FALSE(DragAccepted(&Form, Urls({Dir / "nothing here"}).get())) << "no file";
    QMimeData Text;
    Text.setText("monster.sou");
    EXPECT_FALSE(DragAccepted(&Form, &Text)) << "text";
    QMimeData Remote;
    QUrl OtherHost = QUrl::fromLocalFile(Q(Source));
    OtherHost.setHost("otherhost");
    Remote.setUrls({OtherHost});
    EXPECT_FALSE(DragAccepted(&Form, &Remote)) << "another host's file of the same path";
    EXPECT_EQ(Lines(), InitialLines);

    const auto One = Urls({Source});
    EXPECT_TRUE(DragAccepted(&Form, One.get()));
    EXPECT_TRUE(DragAccepted(Form.memoLog, One.get())) << "the log passes drops to the window";
    TModalScript Script({[&](QWidget* Dialog) {
        // A second drop while this one's run is under way is refused.
        EXPECT_FALSE(DragAccepted(&Form, One.get()));
        ChooseFolder(Q(Out))(Dialog);
    }});
    QDropEvent Drop(QPointF(10, 100), Qt::CopyAction, One.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form, &Drop);
    EXPECT_TRUE(Drop.isAccepted());
    for (int I = 0; I < 100 && (Script.Left() > 0 || NewLines().size() < 4); ++I)
        QTest::qWait(50);
    EXPECT_EQ(NewLines(), (QStringList{Stars, "Opened " + Q(Source), CodecLine, "All done! 2 files dumped"}));
    EXPECT_TRUE(fs::exists(Out / "1.wav"));
}

// A Shift-drag proposes a move; the window takes the file as a copy all the
// same, so the program it came from never deletes it, and a drag that
// offers no copy is refused.
TEST_F(MainWindow, ADropIsACopyWhateverTheDragProposes)
{
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(Q(Source))});
    const Qt::DropActions CopyOrMove = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent Enter(QPoint(10, 100), CopyOrMove, &Data, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(Enter.proposedAction(), Qt::MoveAction) << "a Shift-drag proposes a move";
    QApplication::sendEvent(&Form, &Enter);
    EXPECT_TRUE(Enter.isAccepted());
    EXPECT_EQ(Enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent Move(QPoint(12, 100), CopyOrMove, &Data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&Form, &Move);
    EXPECT_TRUE(Move.isAccepted());
    EXPECT_EQ(Move.dropAction(), Qt::CopyAction);
    QDragEnterEvent MoveOnly(QPoint(10, 100), Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form, &MoveOnly);
    EXPECT_FALSE(MoveOnly.isAccepted()) << "a drag that can only move the file";

    TModalScript Script({Cancel()});
    QDropEvent Drop(QPointF(12, 100), CopyOrMove, &Data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&Form, &Drop);
    EXPECT_TRUE(Drop.isAccepted());
    EXPECT_EQ(Drop.dropAction(), Qt::CopyAction);
    for (int I = 0; I < 100 && Script.Left() > 0; ++I)
        QTest::qWait(50);
    EXPECT_EQ(NewLines(), (QStringList{Stars, "Opened " + Q(Source)}));
}

// A name as Linux has it, bytes that need not be UTF-8, as a drop brings it:
// a URL keeps each byte percent-encoded.
QUrl LocalUrl(const fs::path& Path)
{
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(Path.native()).toPercentEncoding("/"));
}

// Latin-1 names, which are no UTF-8: the drop takes the file byte for byte,
// and the log shows each byte that isn't UTF-8 as \xE9 or \xE8, the two
// names apart. A folder so named, which Qt can't tell from a file, is
// refused once the run opens it.
TEST_F(MainWindow, ADroppedNameThatIsntUtf8IsTakenByteForByteAndShownApart)
{
    const struct {
        std::string Name, Shown;
    } Table[] = {{"monster-\xE9.sou", "monster-\\xE9.sou"}, {"monster-\xE8.sou", "monster-\\xE8.sou"}};
    for (const auto& Case : Table) {
        SCOPED_TRACE(Case.Shown);
        fs::copy_file(Source, Dir / Case.Name);
        fs::remove_all(Out);
        fs::create_directory(Out);
        QMimeData Data;
        Data.setUrls({LocalUrl(Dir / Case.Name)});
        EXPECT_TRUE(DragAccepted(&Form, &Data));
        const int Before = static_cast<int>(NewLines().size());
        TModalScript Script({ChooseFolder(Q(Out))});
        QDropEvent Drop(QPointF(10, 100), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Form, &Drop);
        EXPECT_TRUE(Drop.isAccepted());
        for (int I = 0; I < 100 && (Script.Left() > 0 || NewLines().size() < Before + 4); ++I)
            QTest::qWait(50);
        EXPECT_EQ(NewLines().mid(Before), (QStringList{Stars, "Opened " + Q(Dir.Path()) + "/" + Case.Shown.c_str(),
                                                       CodecLine, "All done! 2 files dumped"}));
        EXPECT_TRUE(fs::exists(Out / "1.wav"));
    }

    fs::create_directory(Dir / "voix-\xE9t\xE9");
    QMimeData Folder;
    Folder.setUrls({LocalUrl(Dir / "voix-\xE9t\xE9")});
    const QStringList Before = Lines();
    // Qt can't say whether it is a file: the drag is taken.
    EXPECT_TRUE(DragAccepted(&Form, &Folder));
    TModalScript Script({ExpectErrorBox("Cannot open file \"" + Q(Dir.Path()) +
                                        "/voix-\\xE9t\\xE9\". Is a directory.")});
    QDropEvent Drop(QPointF(10, 100), Qt::CopyAction, &Folder, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form, &Drop);
    EXPECT_TRUE(Drop.isAccepted());
    for (int I = 0; I < 100 && Script.Left() > 0; ++I)
        QTest::qWait(50);
    EXPECT_EQ(Script.Left(), 0u) << "no error box";
    EXPECT_EQ(Lines(), Before);
}

// What Qt hands over for a Latin-1 folder has U+FFFD for each byte it
// couldn't decode: the name of another folder, which may well be there
// (an older program made it). The run ends in the error box, and writes
// into neither.
TEST_F(MainWindow, ANameQtMayHaveChangedEndsInTheErrorBoxNotInAnotherFolder)
{
    fs::create_directory(Dir / "voix-\xE9t\xE9");
    const QString Changed = Q(Dir.Path()) + QString::fromUtf16(u"/voix-\uFFFDt\uFFFD");
    fs::create_directory(Changed.toStdString());
    const QString Why = "Qt may have changed this name, a byte of it not UTF-8; 'speech-extract FILE DIR' takes "
                        "any name as it is.";
    Click({ChooseFile(Q(Source)), ChooseFolder(Changed),
           ExpectErrorBox("Cannot open folder \"" + Changed + "\". " + Why)});
    EXPECT_EQ(NewLines(), (QStringList{Stars, "Opened " + Q(Source)}));
    EXPECT_TRUE(fs::is_empty(Changed.toStdString()));
    EXPECT_TRUE(fs::is_empty(Dir / "voix-\xE9t\xE9"));
}

TEST_F(MainWindow, SamplesCutShortShowTheReadErrorWithItsFullStop)
{
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(100)});
    auto Bytes = Sou.Bytes();
    Bytes.resize(Bytes.size() - 10);
    WriteBytes(Source, Bytes);
    Click({ChooseFile(Q(Source)), ChooseFolder(Q(Out)), ExpectErrorBox("Stream read error.")});
    EXPECT_EQ(NewLines().size(), 2);
    EXPECT_TRUE(fs::exists(Out / "1.wav"));
}

TEST_F(MainWindow, TheErrorBoxBelongsToTheWindowWhicheverWindowIsActive)
{
    // The user turns to another window while the folder is being chosen.
    QWidget Other;
    const auto ChooseFolderThenLookAway = [&](QWidget* Dialog) {
        ChooseFolder(Q(Out))(Dialog);
        Other.show();
        // Deprecated from Qt 6.5 on, but the one call that makes a window
        // active at once, on the offscreen platform too, inside the dialog.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(&Other);
        QT_WARNING_POP
    };
    QWidget* Owner = nullptr;
    const auto Box = ExpectErrorBox("Cannot open file \"" + Q(Dir / "missing.sou") + "\". No such file or directory.");
    Click({ChooseFile(Q(Dir / "missing.sou")), ChooseFolderThenLookAway, [&](QWidget* Dialog) {
               Owner = Dialog->parentWidget();
               Box(Dialog);
           }});
    EXPECT_EQ(Owner, &Form);
}

TEST_F(MainWindow, TheProgramsLinesCannotBeUndoneButTheUsersTypingCan)
{
    const auto Undo = [this] { QTest::keyClick(Form.memoLog, Qt::Key_Z, Qt::ControlModifier); };
    const auto TypeAtTheEnd = [this](const QString& Text) {
        Form.memoLog->moveCursor(QTextCursor::End);
        QTest::keyClicks(Form.memoLog, Text);
    };
    Form.memoLog->setFocus();
    Click({ChooseFile(Q(Source)), ChooseFolder(Q(Out))});
    const QStringList AfterRun = Lines();
    ASSERT_EQ(NewLines().size(), 4);
    Undo();
    Undo();
    EXPECT_EQ(Lines(), AfterRun);

    // The user's own typing is undone, up to the program's lines.
    TypeAtTheEnd(" typed");
    EXPECT_EQ(Lines().last(), "All done! 2 files dumped typed");
    Undo();
    EXPECT_EQ(Lines(), AfterRun);

    // Once the program has written after it, the typing stays too.
    TypeAtTheEnd(" typed");
    Click({ChooseFile(Q(Source)), Cancel()});
    const QStringList AfterHeader = Lines();
    EXPECT_EQ(AfterHeader.mid(AfterRun.size() - 1),
              (QStringList{"All done! 2 files dumped typed", Stars, "Opened " + Q(Source)}));
    Undo();
    EXPECT_EQ(Lines(), AfterHeader);
}

// Docks find the window's launcher and icon by the desktop entry's name
// (Wayland's app id) or by the window's class (X11).
TEST(Application, NamesItsDesktopEntryWhichNamesItsWindowClass)
{
    const QFileInfo Entry(QStringLiteral(SPEECH_DESKTOP_FILE));
    EXPECT_EQ(QGuiApplication::desktopFileName() + ".desktop", Entry.fileName());
    QFile File(Entry.filePath());
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(File.readAll()).split(u'\n').contains("StartupWMClass=speech-extractor"))
        << "the class Qt gives the window of a program named speech-extractor";
}

// The choice by major version is the shared flow's; the Qt window says
// which dialog a system below 6 gets: the folder dialog too.
TEST_F(MainWindow, BelowMajorVersionSixTheFolderStillComesFromTheFolderDialog)
{
    GetOsMajorVersion = [] { return 5; };
    Click({ChooseFile(Q(Source)), ChooseFolder(Q(Out))});
    EXPECT_EQ(NewLines().last(), "All done! 2 files dumped");
}

TEST_F(MainWindow, TheButtonWidensAndTheLogKeepsTheBottomAndItsHeight)
{
    Form.resize(520, 400);
    QTest::qWait(20);
    EXPECT_EQ(Form.btnChooseSource->geometry(), QRect(8, 8, 507, 65));
    EXPECT_EQ(Form.memoLog->geometry(), QRect(0, 400 - 139, 520, 139));
    EXPECT_EQ(Form.memoLog->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    Form.memoLog->appendPlainText(QString(300, u'w'));
    QTest::qWait(20);
    const QTextBlock Long = Form.memoLog->document()->lastBlock();
    EXPECT_GT(Long.layout()->lineCount(), 1) << "a long line wraps at the box's width";
}

} // namespace
