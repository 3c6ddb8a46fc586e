#pragma once
// The system's item dialog in pick-folders mode.

#include <QString>

class QWidget;

class TFileOpenDialog {
public:
    QString Title;
    QString FileName; // the folder chosen last, offered again next time

    // Shows the dialog modally; true when the user confirmed a folder.
    bool Execute(QWidget* Parent);
};
