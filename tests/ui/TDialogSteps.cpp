#include "TDialogSteps.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QWindow>

namespace {

// The list that completes a typed name, once it is shown, must be a popup
// of the dialog's window, not a window of its own left to guess a parent.
// It is shown as the completer shows it; what it lists does not matter.
void ExpectCompletionBelongsTo(QFileDialog* Dialog)
{
    auto* Name = Dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(Name, nullptr);
    ASSERT_NE(Name->completer(), nullptr);
    QWidget* List = Name->completer()->popup();
    List->show();
    ASSERT_TRUE(List->isVisible());
    ASSERT_NE(List->windowHandle(), nullptr);
    EXPECT_EQ(List->windowHandle()->transientParent(), Dialog->windowHandle())
        << "the shown completion list is no popup of the dialog's";
    List->hide();
}

} // namespace

TModalScript::TStep Cancel()
{
    return [](QWidget* Dialog) { QMetaObject::invokeMethod(Dialog, "reject", Qt::QueuedConnection); };
}

TModalScript::TStep ChooseFile(const QString& Path)
{
    return [Path](QWidget* Dialog) {
        auto* Files = qobject_cast<QFileDialog*>(Dialog);
        ASSERT_NE(Files, nullptr) << "expected the file dialog";
        EXPECT_EQ(Files->nameFilters(), QStringList{"monster.sou files (monster.sou)"});
        ExpectCompletionBelongsTo(Files);
        auto* Name = Files->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(Name, nullptr);
        Name->setText(Path);
        QMetaObject::invokeMethod(Files, "accept", Qt::QueuedConnection);
    };
}

TModalScript::TStep ChooseFolder(const QString& Path)
{
    return [Path](QWidget* Dialog) {
        auto* Folders = qobject_cast<QFileDialog*>(Dialog);
        ASSERT_NE(Folders, nullptr) << "expected the pick-folders dialog";
        EXPECT_EQ(Folders->fileMode(), QFileDialog::Directory);
        EXPECT_EQ(Folders->windowTitle(), "Choose a folder to save the speech files into");
        ExpectCompletionBelongsTo(Folders);
        Folders->setDirectory(Path);
        QMetaObject::invokeMethod(Folders, "accept", Qt::QueuedConnection);
    };
}
