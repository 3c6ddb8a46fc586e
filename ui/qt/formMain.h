#pragma once
// The main window: one command-link button that starts a run, and the log
// below it.

#include <QWidget>
#include <memory>

#include "uBrowseForFolderDialog.h"
#include "uFileOpenDialog.h"
#include "uImageList.h"
#include "uOpenDialog.h"
#include "uClickFlow.h"

class QCommandLinkButton;
class QPlainTextEdit;

namespace Ui {
class TfrmMain;
}

class TfrmMain : public QWidget, private TClickFlow {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* Parent = nullptr);
    ~TfrmMain() override;

    // The components, as the form description and the constructor set them up.
    QPlainTextEdit* memoLog;
    QCommandLinkButton* btnChooseSource;
    TImageList ImageListLarge{32, 32};
    TOpenDialog OpenDialogFile;
    TFileOpenDialog FileOpenDialogFolder;
    TBrowseForFolderDialog* dlgBrowseForFolder;

public slots:
    void btnChooseSourceClick();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    // Appends Text as a new last line of the log.
    void Log(const String& Text) override;
    bool ExecuteOpenDialogFile(String& Path) override;
    bool ExecuteFileOpenDialogFolder(String& Path) override;
    bool ExecuteBrowseForFolder(String& Path) override;
    void ShowButtonImage(bool Hot);

    std::unique_ptr<Ui::TfrmMain> FUi;
    bool FCentred = false;
};
