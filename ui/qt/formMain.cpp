#include "formMain.h"

#include <QCommandLinkButton>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScreen>

#include "ui_formMain.h"
#include "uApplication.h"
#include "uArtwork.h"
#include "uExceptions.h"
#include "uShellTexts.h"

namespace {

QString Q(const String& Text) { return QString::fromStdU16String(Text); }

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
    setWindowTitle(Q(ShellTexts::WindowCaption));
    btnChooseSource->setText(Q(ShellTexts::ButtonCaption));
    btnChooseSource->setDescription(Q(ShellTexts::ButtonNote));

    ImageListLarge.Add(QPixmap::fromImage(DrawFolderArrow(32, TArtworkTone::Normal)));
    ImageListLarge.Add(QPixmap::fromImage(DrawFolderArrow(32, TArtworkTone::Grey)));
    ImageListLarge.Add(QPixmap::fromImage(DrawFolderArrow(32, TArtworkTone::Bright)));
    ShowButtonImage(false);
    btnChooseSource->setAttribute(Qt::WA_Hover);
    btnChooseSource->installEventFilter(this);

    OpenDialogFile.Filter = Q(ShellTexts::SourceFilter);
    FileOpenDialogFolder.Title = Q(ShellTexts::FolderPromptTitle);
    dlgBrowseForFolder = new TBrowseForFolderDialog(this);
    dlgBrowseForFolder->Title = Q(ShellTexts::FolderPromptTitle);

    QStringList Lines;
    for (const String& Line : ShellTexts::InitialLog)
        Lines << Q(Line);
    memoLog->setPlainText(Lines.join(u'\n'));
    memoLog->setFocus();
}

TfrmMain::~TfrmMain() = default;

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
    QIcon Images;
    Images.addPixmap(ImageListLarge.Image(Hot ? biHot : biNormal), QIcon::Normal);
    Images.addPixmap(ImageListLarge.Image(biDisabled), QIcon::Disabled);
    btnChooseSource->setIcon(Images);
}

void TfrmMain::Log(const String& Text) { memoLog->appendPlainText(QString::fromStdU16String(Text)); }

void TfrmMain::btnChooseSourceClick()
{
    // Errors end the click here, in the error box, and never travel through
    // Qt's event delivery.
    try {
        RunClickFlow();
    } catch (const Exception& Error) {
        Application->ShowException(Q(Error.Message()));
    } catch (const std::exception& Error) {
        Application->ShowException(QString::fromUtf8(Error.what()));
    }
}

bool TfrmMain::ExecuteOpenDialogFile(String& Path)
{
    if (!OpenDialogFile.Execute(this))
        return false;
    Path = OpenDialogFile.FileName.toStdU16String();
    return true;
}

bool TfrmMain::ExecuteFileOpenDialogFolder(String& Path)
{
    if (!FileOpenDialogFolder.Execute(this))
        return false;
    Path = FileOpenDialogFolder.FileName.toStdU16String();
    return true;
}

bool TfrmMain::ExecuteBrowseForFolder(String& Path)
{
    if (!dlgBrowseForFolder->Execute())
        return false;
    Path = dlgBrowseForFolder->Directory.toStdU16String();
    return true;
}
