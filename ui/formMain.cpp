/*
 * Implements a Qt window with one button and a log, and runs the extraction straight from the
 * button's click handler. The constructor fills the image list, the dialog titles and the log's
 * opening lines; the event filter then swaps the button's picture as the pointer enters and
 * leaves. A click gathers a source file and a folder into SourceFile and DestFolder, which must
 * both be set before ExtractAll is called.
 */
#include "formMain.h"

#include <QCommandLinkButton>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScreen>

#include "ui_formMain.h"
#include "uArtwork.h"
#include "uOsVersion.h"

namespace {

const QString FolderPromptTitle = QStringLiteral("Choose a folder to save the speech files into");

const char* const InitialLog[] = {
    "Brinmoor Vadaze Speech Extractor",
    "Version 0.1",
    "By the Speech Extractor contributors",
    "https://speech-extractor.example.org/",
    "",
    "Extracts the speech samples from the monster.sou file in the ",
    "Brinmoor talkie prototype.",
};

// Positions in ImageListLarge, so they must match the order in which the constructor adds the
// pictures: normal, grey, bright.
enum TButtonImage { biNormal = 0, biDisabled = 1, biHot = 2 };

} // namespace

TfrmMain::TfrmMain(QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      FUi(std::make_unique<Ui::TfrmMain>())
{
    FUi->setupUi(this);
    memoLog = FUi->memoLog;
    btnChooseSource = FUi->btnChooseSource;
    setBackgroundRole(QPalette::Button);

    ImageListLarge.Add(QPixmap::fromImage(DrawFolderArrow(32, TArtworkTone::Normal)));
    ImageListLarge.Add(QPixmap::fromImage(DrawFolderArrow(32, TArtworkTone::Grey)));
    ImageListLarge.Add(QPixmap::fromImage(DrawFolderArrow(32, TArtworkTone::Bright)));
    ShowButtonImage(false);
    // Without this attribute Qt sends the button no HoverEnter or HoverLeave, and eventFilter
    // would never change the picture.
    btnChooseSource->setAttribute(Qt::WA_Hover);
    btnChooseSource->installEventFilter(this);

    OpenDialogFile.Filter = QStringLiteral("monster.sou files|monster.sou");
    FileOpenDialogFolder.Title = FolderPromptTitle;
    dlgBrowseForFolder = new TBrowseForFolderDialog(this);
    dlgBrowseForFolder->Title = FolderPromptTitle;

    QStringList Lines;
    for (const char* Line : InitialLog)
        Lines << QString::fromUtf8(Line);
    memoLog->setPlainText(Lines.join(u'\n'));
    memoLog->setFocus();
}

// Defaulted here because destroying FUi needs the complete Ui::TfrmMain from ui_formMain.h.
TfrmMain::~TfrmMain() = default;

void TfrmMain::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (FCentred)
        return;
    // A window gets a show event each time it is shown again; the flag keeps the place the user
    // has since moved it to.
    FCentred = true;
    if (const QScreen* Where = screen()) {
        // The frame includes the title bar, and move() also places the frame, so the whole window
        // is centred and not just its client area.
        QRect Frame = frameGeometry();
        Frame.moveCenter(Where->availableGeometry().center());
        move(Frame.topLeft());
    }
}

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == btnChooseSource) {
        if (Event->type() == QEvent::HoverEnter)
            ShowButtonImage(true);
        else if (Event->type() == QEvent::HoverLeave)
            ShowButtonImage(false);
    }
    // Hover events are passed on, not consumed, so the button still reacts to them itself.
    return QWidget::eventFilter(Watched, Event);
}

void TfrmMain::ShowButtonImage(bool Hot)
{
    QIcon Images;
    Images.addPixmap(ImageListLarge.Image(Hot ? biHot : biNormal), QIcon::Normal);
    Images.addPixmap(ImageListLarge.Image(biDisabled), QIcon::Disabled);
    btnChooseSource->setIcon(Images);
}

void TfrmMain::Log(const String& Text) { memoLog->appendPlainText(QString::fromStdU16String(Text)); }

void TfrmMain::btnChooseSourceClick()
{
    // Cleared first, so that a cancelled dialog leaves no path from an earlier click.
    SourceFile.clear();
    DestFolder.clear();
    if (!OpenDialogFile.Execute(this))
        return;

    SourceFile = OpenDialogFile.FileName.toStdU16String();
    Log(u"************************************************");
    Log(u"Opened " + SourceFile);

    if (GetOsMajorVersion() >= 6) {
        if (FileOpenDialogFolder.Execute(this))
            DestFolder = FileOpenDialogFolder.FileName.toStdU16String();
    } else {
        if (dlgBrowseForFolder->Execute())
            DestFolder = dlgBrowseForFolder->Directory.toStdU16String();
    }

    // Still empty after a cancelled folder dialog, when the log already names the opened file.
    if (!DestFolder.empty())
        ExtractAll();
}
