#include "uDialogParent.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QWindow>

bool SystemDialogsStandAlone()
{
    // The Qt the program runs on, which may be newer than the one it was
    // built with.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
           QLibraryInfo::version() < QVersionNumber(6, 5);
}

void BelongToParent(QFileDialog& Dialog)
{
    if (SystemDialogsStandAlone())
        Dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Qt's own dialog lists the names that complete a typed one in a window
    // of its own, with no parent: Qt on Wayland guesses one from the window
    // that last had input, and where none has it at that moment (the
    // keyboard on its way between windows) shows the list as a top-level
    // window that stays after the dialog. Given the dialog as its parent,
    // it is the dialog's popup wherever it opens.
    const QList<QCompleter*> Completers = Dialog.findChildren<QCompleter*>();
    if (!Completers.isEmpty()) {
        Dialog.winId();
        for (QCompleter* Completer : Completers) {
            QWidget* List = Completer->popup();
            List->winId();
            List->windowHandle()->setTransientParent(Dialog.windowHandle());
        }
    }
    // Qt's own dialog names itself after what it does when it is given no
    // title; the system's dialogs take the title as it is, empty too.
    if (Dialog.windowTitle().isEmpty()) {
        const bool Folders = Dialog.fileMode() == QFileDialog::Directory;
        const bool Open = Dialog.acceptMode() == QFileDialog::AcceptOpen;
        Dialog.setWindowTitle(Folders ? QCoreApplication::translate("QFileDialog", "Find Directory")
                              : Open  ? QCoreApplication::translate("QFileDialog", "Open")
                                      : QCoreApplication::translate("QFileDialog", "Save As"));
    }
}
