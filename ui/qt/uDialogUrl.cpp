#include "uDialogUrl.h"

#include <QFileDialog>

QUrl ChosenUrl(const QFileDialog& Dialog)
{
    const QString Name = Dialog.selectedFiles().constFirst();
    const QList<QUrl> Urls = Dialog.selectedUrls();
    if (!Urls.isEmpty() && Urls.constFirst().isLocalFile() && Urls.constFirst().toLocalFile() == Name)
        return Urls.constFirst();
    return QUrl::fromLocalFile(Name);
}
