#include "uDialogParent.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QVersionNumber>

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
