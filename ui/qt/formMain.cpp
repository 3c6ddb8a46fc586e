#include "formMain.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDragEnterEvent>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtGlobal>
#include <chrono>
#include <exception>
#include <string_view>

#include "ui_formMain.h"
#include "uApplication.h"
#include "uArtwork.h"
#include "uCommandLinkButton.h"
#include "uExceptions.h"
#include "uFileReader.h"
#include "uOsFile.h"
#include "uShellTexts.h"
#include "uTitleBar.h"

namespace {

QString Q(const String& Text) { return QString::fromStdU16String(Text); }

// The name of the local file a URL names, byte for byte: QUrl keeps a byte
// that isn't UTF-8 percent-encoded, where a QString has U+FFFD for it.
String LocalName(const QUrl& Url)
{
    const QByteArray Bytes = QByteArray::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1());
    return Utf8ToString(std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())));
}

// Only a name that is UTF-8 can be asked of Qt: it has no QString for any
// other.
bool IsUtf8(const String& Name) { return StringToBytes(Name) == StringToUtf8(Name); }

// A name a dialog handed over. U+FFFD is what Qt puts for a byte it could
// not decode, so such a name may be another than the one the user saw:
// it ends in the error box rather than in another file or folder.
String TakenName(const QUrl& Url, const String& Refusal)
{
    const String Name = LocalName(Url);
    if (Name.find(u'\uFFFD') != String::npos)
        throw EFOpenError(Refusal + u"\"" + Name + u"\". " + ShellTexts::QtChangedName);
    return Name;
}

enum TButtonImage { biNormal = 0, biDisabled = 1, biHot = 2 };

// Where the controls sit, as the window resizes: the button 8 pixels from
// the left and top and 5 from the right, the log at the bottom. The sizes
// are those the window opens with where its texts fit them.
constexpr int ButtonLeft = 8, ButtonTop = 8, ButtonRightMargin = 5, ButtonHeight = 65;
constexpr int LogHeight = 139;
constexpr int ClientWidth = 320, ClientHeight = 223;

// The pointer shows the program busy while this lives.
class TBusyPointer {
public:
    TBusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    TBusyPointer(const TBusyPointer&) = delete;
    TBusyPointer& operator=(const TBusyPointer&) = delete;
};

// Lets go of the output folder's hold that the window takes before its
// run, however the run ends: the run lets go at its own end, but one that
// never reaches the folder (a source that can't be opened, or that is no
// speech file) leaves the hold to the window.
class TFolderTurn {
public:
    TFolderTurn() = default;
    ~TFolderTurn() { OsFile::LetGoOfFolder(); }
    TFolderTurn(const TFolderTurn&) = delete;
    TFolderTurn& operator=(const TFolderTurn&) = delete;
};

// While this lives, the user's clicks, keys, wheel and touches go nowhere:
// the window waits for its folder, busy, and paints meanwhile. The window
// system's close is no such input and passes, so the window can be closed
// during the wait (which then makes no run). An event loop that held all
// input back would hold that close back too, to the wait's end.
class TInputIgnored : public QObject {
public:
    TInputIgnored() { QCoreApplication::instance()->installEventFilter(this); }
    ~TInputIgnored() override { QCoreApplication::instance()->removeEventFilter(this); }
    TInputIgnored(const TInputIgnored&) = delete;
    TInputIgnored& operator=(const TInputIgnored&) = delete;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
            return true;
        default:
            return QObject::eventFilter(Watched, Event);
        }
    }
};

// The program's own lines are no edit of the user's: while this lives,
// nothing written to the log goes onto its undo stack. Turning the stack
// off empties it, so the user's typing can be undone only up to the next
// line the program writes, as in a log that only ever grows.
class TNoUndo {
public:
    explicit TNoUndo(QPlainTextEdit* Log) : FLog(Log) { FLog->setUndoRedoEnabled(false); }
    ~TNoUndo() { FLog->setUndoRedoEnabled(true); }
    TNoUndo(const TNoUndo&) = delete;
    TNoUndo& operator=(const TNoUndo&) = delete;

private:
    QPlainTextEdit* FLog;
};

// A plain QWidget is a "filler" to screen readers; the main window is a
// window (a "frame" on AT-SPI), named with its caption.
QAccessibleInterface* FormAccessible(const QString& ClassName, QObject* Object)
{
    if (ClassName == QLatin1String("TfrmMain") && Object && Object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(Object), QAccessible::Window);
    return nullptr;
}

} // namespace

TfrmMain::TfrmMain(QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      FUi(std::make_unique<Ui::TfrmMain>())
{
    static const bool FactoryInstalled = (QAccessible::installFactory(FormAccessible), true);
    (void)FactoryInstalled;
    FUi->setupUi(this);
    memoLog = FUi->memoLog;
    btnChooseSource = FUi->btnChooseSource;
    setBackgroundRole(QPalette::Button);
    setWindowTitle(Q(ShellTexts::WindowCaption));
    btnChooseSource->setText(Q(ShellTexts::ButtonCaption));
    btnChooseSource->setDescription(Q(ShellTexts::ButtonNote));
    btnChooseSource->setAccessibleName(Q(ShellTexts::ButtonCaption));
    btnChooseSource->setAccessibleDescription(Q(ShellTexts::ButtonNote));
    memoLog->setAccessibleName(Q(ShellTexts::LogAccessibleName));
    // Files dropped on the log are the window's, not text to insert.
    memoLog->setAcceptDrops(false);
    setAcceptDrops(true);

    for (TArtworkTone Tone : {TArtworkTone::Normal, TArtworkTone::Grey, TArtworkTone::Bright})
        ImageListLarge.Add([Tone](int Side) { return DrawFolderArrow(Side, Tone); });
    ShowButtonImage(false);
    btnChooseSource->setAttribute(Qt::WA_Hover);
    btnChooseSource->installEventFilter(this);

    OpenDialogFile.Filter = Q(ShellTexts::SourceFilter);
    FileOpenDialogFolder.Title = Q(ShellTexts::FolderPromptTitle);

    QStringList Lines;
    for (const String& Line : ShellTexts::InitialLog)
        Lines << Q(Line);
    memoLog->setPlainText(Lines.join(u'\n'));
    memoLog->setFocus();
    FitToFont();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::setVisible(bool Visible)
{
    QWidget::setVisible(Visible);
    // A title bar Qt draws itself is made as the window is shown, before it
    // is first drawn: its caption's room is known from then on.
    if (Visible)
        FitToFont();
}

void TfrmMain::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (FCentred)
        return;
    FCentred = true;
    if (const QScreen* Where = screen()) {
        QRect Frame = frameGeometry();
        Frame.moveCenter(Where->availableGeometry().center());
        move(Frame.topLeft());
    }
}

void TfrmMain::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Layout();
}

void TfrmMain::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // The desktop's font may change while the program runs.
    if (Event->type() == QEvent::FontChange && btnChooseSource)
        FitToFont();
}

void TfrmMain::FitToFont()
{
    // The window takes the desktop's font. Where that font needs more room
    // than the window's own size gives, the window grows by just that much,
    // so that no word of the button is cut and nothing of it clipped; and
    // wider where the title bar is Qt's or KWin's and its caption needs it,
    // and then only as tall as the button's texts need at that width.
    const int TitleWidth = windowHandle() ? TitleBarWidthNeeded(*windowHandle()) : 0;
    const int ButtonWidth = qMax(qMax(ClientWidth, TitleWidth) - ButtonLeft - ButtonRightMargin,
                                 btnChooseSource->TextWidthNeeded());
    FButtonHeight = qMax(ButtonHeight, btnChooseSource->TextHeightNeeded(ButtonWidth));
    const QSize Needed(ButtonLeft + ButtonWidth + ButtonRightMargin, ClientHeight - ButtonHeight + FButtonHeight);
    if (TitleWidth > width())
        resize(Needed);
    else if (width() < Needed.width() || height() < Needed.height())
        resize(size().expandedTo(Needed));
    Layout();
}

void TfrmMain::Layout()
{
    // No minimum size: at heights below the layout's the log covers the
    // button, as anchored controls do.
    btnChooseSource->setGeometry(ButtonLeft, ButtonTop, qMax(0, width() - ButtonLeft - ButtonRightMargin),
                                 FButtonHeight);
    memoLog->setGeometry(0, height() - LogHeight, width(), LogHeight);
}

String TfrmMain::DroppableFile(const QMimeData* Data) const
{
    if (Busy() || !Data || !Data->hasUrls() || Data->urls().size() != 1)
        return {};
    const QUrl Url = Data->urls().constFirst();
    // A file of another host is none of this machine's, whatever its path.
    if (!Url.isLocalFile() || !(Url.host().isEmpty() || Url.host() == QLatin1String("localhost")))
        return {};
    const String Name = LocalName(Url);
    // A name that isn't UTF-8 is taken unasked: the run opens it first and
    // refuses it there if it is no file.
    if (!IsUtf8(Name))
        return Name;
    const QFileInfo File(Q(Name));
    return File.isFile() ? File.absoluteFilePath().toStdU16String() : String();
}

String TfrmMain::DroppableFile(const QDropEvent* Event) const
{
    // A copy whatever the drag proposes: the file is only read, and a
    // source told of a move may delete the user's speech file.
    if (!(Event->possibleActions() & Qt::CopyAction))
        return {};
    return DroppableFile(Event->mimeData());
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* Event)
{
    // Left unaccepted, the pointer shows the drop refused.
    if (!DroppableFile(Event).empty()) {
        Event->setDropAction(Qt::CopyAction);
        Event->accept();
    }
}

void TfrmMain::dragMoveEvent(QDragMoveEvent* Event)
{
    if (!DroppableFile(Event).empty()) {
        Event->setDropAction(Qt::CopyAction);
        Event->accept();
    } else {
        Event->ignore();
    }
}

void TfrmMain::dropEvent(QDropEvent* Event)
{
    const String File = DroppableFile(Event);
    if (File.empty()) {
        Event->ignore();
        return;
    }
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
    // The flow shows a modal dialog: start it once the drop is over, so the
    // program the file came from isn't kept waiting.
    QMetaObject::invokeMethod(
        this,
        [this, File] {
            RunGuarded([&] {
                // Qt couldn't ask whether such a name is a file.
                if (!IsUtf8(File))
                    const TExplorerFileStream Probe(File);
                RunFromSource(File);
            });
        },
        Qt::QueuedConnection);
}

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == btnChooseSource) {
        if (Event->type() == QEvent::HoverEnter)
            ShowButtonImage(true);
        else if (Event->type() == QEvent::HoverLeave)
            ShowButtonImage(false);
    }
    return QWidget::eventFilter(Watched, Event);
}

void TfrmMain::ShowButtonImage(bool Hot)
{
    btnChooseSource->setIcon(ImageListLarge.Icon(Hot ? biHot : biNormal, biDisabled));
}

void TfrmMain::Log(const String& Text)
{
    if (!FRunLog) {
        const TNoUndo NoUndo(memoLog);
        memoLog->appendPlainText(QString::fromStdU16String(Text));
        ShowLastLine();
        return;
    }
    // As appendPlainText does: a new last block after whatever the box
    // holds. A cursor of its own for each line is quicker than moving the
    // run's one, which only holds the edit open.
    QTextCursor End(memoLog->document());
    End.movePosition(QTextCursor::End);
    if (!memoLog->document()->isEmpty())
        End.insertBlock();
    End.insertText(QString::fromStdU16String(Text));
}

void TfrmMain::ShowError(const String& Text) { Application()->ShowException(Q(Text), this); }

void TfrmMain::btnChooseSourceClick()
{
    RunGuarded([this] { RunClickFlow(); });
}

void TfrmMain::ShowLastLine()
{
    // A log follows its end, as the system's edit control does on Windows,
    // whatever was in view before: the line just written is what the user
    // waits for. Only the view moves; the user's caret and text stay.
    QScrollBar* Bar = memoLog->verticalScrollBar();
    Bar->setValue(Bar->maximum());
}

void TfrmMain::AnnounceLastLine() noexcept
{
    // Whoever listens hears how the run ended, the log's last line, once
    // the screen reader has said what it is saying; the focus stays where
    // it is. Qt before 6.8 has no announcements, and nothing else that
    // tells a line without moving the focus.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    try {
        if (!QAccessible::isActive())
            return;
        QAccessibleAnnouncementEvent Event(memoLog, memoLog->document()->lastBlock().text());
        Event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
        QAccessible::updateAccessibility(&Event);
    } catch (...) {
        // No memory for the text: the run's lines are in the log all the same.
    }
#endif
}

bool TfrmMain::WaitForFolderTurn(const String& Folder)
{
    if (OsFile::TryHoldFolder(Folder, false))
        return true;
    // Another holds the folder: asked again every 10 ms, the window painting
    // meanwhile. The user's input goes nowhere, and a drop is refused while
    // the window is busy; a close ends the wait.
    const auto Until = std::chrono::steady_clock::now() + OsFile::FolderWait;
    const TInputIgnored InputIgnored;
    QEventLoop Wait;
    QTimer Ask;
    Ask.setInterval(10);
    bool Had = false;
    std::exception_ptr Failed;
    QObject::connect(&Ask, &QTimer::timeout, &Wait, [&] {
        // Nothing thrown may unwind into Qt's frames: it is thrown again
        // once the wait has ended.
        try {
            if (!isVisible()) {
                Wait.exit();
                return;
            }
            const bool Last = std::chrono::steady_clock::now() >= Until;
            if (OsFile::TryHoldFolder(Folder, Last)) {
                Had = true;
                Wait.exit();
            }
        } catch (...) {
            Failed = std::current_exception();
            Wait.exit();
        }
    });
    Ask.start();
    // Ends early, Had unset, where the program quits meanwhile.
    Wait.exec();
    if (Failed)
        std::rethrow_exception(Failed);
    return Had;
}

void TfrmMain::RunExtraction()
{
    // Each line goes into the log as it is logged, inside one edit of the
    // document: the log lays out its lines once, when the run ends, instead
    // of once a line (a damaged file can log one for every entry). The
    // window paints nothing during the run itself, only while it waits for
    // the folder, before the edit is opened. The edit ends, and the log
    // shows its last line, also when the run ends in an error.
    struct TRunLog {
        TfrmMain& Form;
        TNoUndo NoUndo;
        QTextCursor Cursor;
        explicit TRunLog(TfrmMain& F) : Form(F), NoUndo(F.memoLog), Cursor(F.memoLog->document())
        {
            Cursor.beginEditBlock();
            Form.FRunLog = &Cursor;
        }
        ~TRunLog()
        {
            Form.FRunLog = nullptr;
            Cursor.endEditBlock();
            Form.ShowLastLine();
            Form.AnnounceLastLine();
        }
        TRunLog(const TRunLog&) = delete;
        TRunLog& operator=(const TRunLog&) = delete;
    };
    const TBusyPointer Busy;
    const TFolderTurn Turn;
    // The folder as the run names its files in it. A window closed
    // meanwhile makes no run.
    if (!WaitForFolderTurn(IncludeTrailingPathDelimiter(DestFolder)))
        return;
    const TRunLog RunLog(*this);
    ExtractAll();
}

bool TfrmMain::ExecuteOpenDialogFile(String& Path)
{
    if (!OpenDialogFile.Execute(this))
        return false;
    Path = TakenName(OpenDialogFile.FileUrl, ShellTexts::CannotOpenFile);
    return true;
}

bool TfrmMain::ExecuteFileOpenDialogFolder(String& Path)
{
    if (!FileOpenDialogFolder.Execute(this))
        return false;
    Path = TakenName(FileOpenDialogFolder.FileUrl, ShellTexts::CannotOpenFolder);
    return true;
}
