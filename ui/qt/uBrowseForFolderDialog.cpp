/*
 * Builds a folder tree under one root and runs it as a modal picker. The constructor makes the
 * widgets and connections once; Execute then reads the public fields, points the model and the
 * tree at the root, and on OK stores the choice in Directory. Paths are compared with FRoot, so
 * Execute sets it before the model or the tree changes, since their signals run slots that read
 * it. Those slots hide the root's neighbours and keep the buttons in step with the current folder.
 */
#include "uBrowseForFolderDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

TBrowseForFolderDialog::TBrowseForFolderDialog(QWidget* Parent)
    : QDialog(Parent), FTitleLabel(new QLabel(this)), FTree(new QTreeView(this)), FModel(new QFileSystemModel(this)),
      FNewFolder(new QPushButton(tr("Make New Folder"), this))
{
    setSizeGripEnabled(true);
    FTitleLabel->setWordWrap(true);
    FModel->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    FModel->setReadOnly(false);
    FTree->setModel(FModel);
    FTree->setHeaderHidden(true);
    // The model takes new folders, but the tree renames nothing on a click
    // or a key: only the folder the dialog has just made is edited.
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int Column = 1; Column < FModel->columnCount(); ++Column)
        FTree->hideColumn(Column);

    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FOk = Buttons->button(QDialogButtonBox::Ok);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FNewFolder, &QPushButton::clicked, this, &TBrowseForFolderDialog::MakeNewFolder);
    connect(FModel, &QFileSystemModel::directoryLoaded, this, &TBrowseForFolderDialog::HideSiblingsOfRoot);
    // setModel gives the tree a new selection model, so this connection has to come after it.
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TBrowseForFolderDialog::SelectionChanged);

    auto* Bottom = new QHBoxLayout;
    Bottom->addWidget(FNewFolder);
    Bottom->addStretch();
    Bottom->addWidget(Buttons);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(FTitleLabel);
    Layout->addWidget(FTree, 1);
    Layout->addLayout(Bottom);
    resize(320, 380);
}

QString TBrowseForFolderDialog::DesktopDirectory()
{
    const QString Desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QDir(Desktop).exists() ? Desktop : QDir::homePath();
}

bool TBrowseForFolderDialog::Execute()
{
    // Paths are compared as text, so the root is made absolute and cleaned: "/data/in/../out/"
    // becomes "/data/out".
    FRoot = QDir::cleanPath(QFileInfo(RootDirectory.isEmpty() ? DesktopDirectory() : RootDirectory).absoluteFilePath());
    FTitleLabel->setText(Title);
    FTitleLabel->setVisible(!Title.isEmpty());
    FModel->setRootPath(FRoot);
    // The tree starts at the root's parent, or the root would have no row of its own: for
    // "/data/out" it starts at "/data".
    FTree->setRootIndex(FModel->index(QFileInfo(FRoot).absolutePath()));
    HideSiblingsOfRoot();

    FTree->setCurrentIndex(FModel->index(IsAtOrBelowRoot(Directory) ? Directory : FRoot));
    FTree->expand(FModel->index(FRoot));
    // currentChanged is not emitted when the index is already current, as on a second run with the
    // same folder, so the buttons are set here too.
    SelectionChanged();

    if (const QScreen* Where = screen())
        move(Where->availableGeometry().center() - rect().center());
    if (exec() != QDialog::Accepted)
        return false;
    Directory = SelectedPath();
    return true;
}

// Runs again on directoryLoaded, because the model reads folders in the background and neighbours
// that arrive after Execute's own call would show.
void TBrowseForFolderDialog::HideSiblingsOfRoot()
{
    const QModelIndex Top = FTree->rootIndex();
    for (int Row = 0; Row < FModel->rowCount(Top); ++Row)
        FTree->setRowHidden(Row, Top, FModel->filePath(FModel->index(Row, 0, Top)) != FRoot);
}

QString TBrowseForFolderDialog::SelectedPath() const
{
    const QModelIndex Current = FTree->currentIndex();
    return Current.isValid() ? FModel->filePath(Current) : QString();
}

bool TBrowseForFolderDialog::IsAtOrBelowRoot(const QString& Path) const
{
    // The slash keeps out names that merely begin alike: with the root "/data/out", "/data/out/a"
    // passes and "/data/outer" does not.
    return !Path.isEmpty() && (Path == FRoot || Path.startsWith(FRoot + u'/'));
}

void TBrowseForFolderDialog::SelectionChanged()
{
    const bool Inside = IsAtOrBelowRoot(SelectedPath());
    FOk->setEnabled(Inside);
    FNewFolder->setEnabled(Inside);
}

void TBrowseForFolderDialog::MakeNewFolder()
{
    const QModelIndex Parent = FTree->currentIndex();
    if (!Parent.isValid())
        return;
    QString Name = tr("New Folder");
    for (int N = 2; QDir(FModel->filePath(Parent)).exists(Name); ++N)
        Name = tr("New Folder (%1)").arg(N);
    const QModelIndex Made = FModel->mkdir(Parent, Name);
    if (!Made.isValid())
        return;
    FTree->expand(Parent);
    // Making the new folder current also runs SelectionChanged, and OK would now return this
    // folder.
    FTree->setCurrentIndex(Made);
    FTree->edit(Made);
}
