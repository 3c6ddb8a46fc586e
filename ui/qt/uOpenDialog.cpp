#include "uOpenDialog.h"

#include <QFileDialog>

#include "uDialogParent.h"
#include "uDialogUrl.h"

QStringList TOpenDialog::NameFilters(const QString& Filter)
{
    QStringList Result;
    const QStringList Parts = Filter.split(u'|');
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        QString Patterns = Parts[I + 1];
        Patterns.replace(u';', u' ');
        Result << Parts[I] + QStringLiteral(" (") + Patterns + u')';
    }
    return Result;
}

bool TOpenDialog::Execute(QWidget* Parent)
{
    QFileDialog Dialog(Parent, Title);
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name is taken whether or not the file exists.
    Dialog.setFileMode(QFileDialog::AnyFile);
    Dialog.setNameFilters(NameFilters(Filter));
    BelongToParent(Dialog);
    if (!FileName.isEmpty())
        Dialog.selectFile(FileName);
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return false;
    FileName = Dialog.selectedFiles().constFirst();
    FileUrl = ChosenUrl(Dialog);
    return true;
}
