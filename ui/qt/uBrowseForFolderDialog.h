#pragma once
// A browse-for-folder dialog: a folder tree rooted at one directory (the
// user's desktop directory unless told otherwise), a title above the tree,
// a button for making a new folder, OK and Cancel. Only the root and the
// folders below it can be chosen.

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

class TBrowseForFolderDialog : public QDialog {
    Q_OBJECT

public:
    explicit TBrowseForFolderDialog(QWidget* Parent = nullptr);

    QString Title;     // shown above the tree; the caption stays the system's
    QString RootDirectory;
    QString Directory; // the chosen folder's path, kept for the next time

    // Shows the dialog modally, centred on the screen; true when confirmed.
    bool Execute();

    // The file-system folder that holds the desktop's files, or the home
    // folder where there is none.
    static QString DesktopDirectory();

private slots:
    void MakeNewFolder();
    void SelectionChanged();
    // Keeps the root the tree's only top-level item, so it can be chosen
    // and nothing beside it can.
    void HideSiblingsOfRoot();

private:
    QString SelectedPath() const;
    // Only the root and the folders below it can be chosen.
    bool IsAtOrBelowRoot(const QString& Path) const;

    QString FRoot;
    QLabel* FTitleLabel;
    QTreeView* FTree;
    QFileSystemModel* FModel;
    QPushButton* FNewFolder;
    QPushButton* FOk;
};
