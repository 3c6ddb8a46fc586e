#pragma once
// The main window: one command-link button that starts a run, and the log
// below it.

#include <QWidget>

class QMimeData;
#include <memory>

#include "uFileOpenDialog.h"
#include "uImageList.h"
#include "uOpenDialog.h"
#include "uClickFlow.h"

class QPlainTextEdit;
class QTextCursor;
class TCommandLinkButton;

namespace Ui {
class TfrmMain;
}

class TfrmMain : public QWidget, private TClickFlow {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* Parent = nullptr);
    ~TfrmMain() override;

    void setVisible(bool Visible) override;

    // The components, as the form description and the constructor set them up.
    QPlainTextEdit* memoLog = nullptr;
    TCommandLinkButton* btnChooseSource = nullptr;
    TImageList ImageListLarge{32, 32};
    TOpenDialog OpenDialogFile;
    TFileOpenDialog FileOpenDialogFolder;

public slots:
    void btnChooseSourceClick();

    // The one speech file a drag brings, byte for byte, or empty when it
    // brings anything else (several files, a folder, text) or a run is
    // under way.
    String DroppableFile(const QMimeData* Data) const;
    // The same for a drag or drop that can be taken as a copy.
    String DroppableFile(const QDropEvent* Event) const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

    // Appends Text as a new last line of the log.
    void Log(const String& Text) override;

private:
    bool ExecuteOpenDialogFile(String& Path) override;
    bool ExecuteFileOpenDialogFolder(String& Path) override;
    // Linux has no system below major version 6 (the kernel's number is no
    // such version): the folder dialog there too.
    bool ExecuteBrowseForFolder(String& Path) override { return ExecuteFileOpenDialogFolder(Path); }
    void RunExtraction() override;
    // The output folder's turn, waited for in a loop of the window's own
    // where another holds the folder: true once it is had, or the wait is
    // over (the run then goes on without a turn); false where the window
    // was closed or the program quits meanwhile.
    bool WaitForFolderTurn(const String& Folder);
    void ShowLastLine();
    // Tells assistive technology the log's last line, as a run's end.
    void AnnounceLastLine() noexcept;
    void ShowButtonImage(bool Hot);
    void FitToFont();
    void Layout();
    void ShowError(const String& Text) override;

    std::unique_ptr<Ui::TfrmMain> FUi;
    bool FCentred = false;
    // The button's height: its own, or more where the font needs it.
    int FButtonHeight = 65;
    // During a run, the cursor that holds the log's edit open.
    QTextCursor* FRunLog = nullptr;
};
