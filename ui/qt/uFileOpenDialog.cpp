#include "uFileOpenDialog.h"

#include <QFileDialog>

#include "uDialogParent.h"
#include "uDialogUrl.h"

bool TFileOpenDialog::Execute(QWidget* Parent)
{
    QFileDialog Dialog(Parent, Title);
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setFileMode(QFileDialog::Directory);
    Dialog.setOption(QFileDialog::ShowDirsOnly, true);
    BelongToParent(Dialog);
    if (!FileName.isEmpty())
        Dialog.setDirectory(FileName);
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return false;
    FileName = Dialog.selectedFiles().constFirst();
    FileUrl = ChosenUrl(Dialog);
    return true;
}
