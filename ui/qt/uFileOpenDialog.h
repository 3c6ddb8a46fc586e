#pragma once
// The system's item dialog in pick-folders mode.

#include <QString>
#include <QUrl>

class QWidget;

class TFileOpenDialog {
public:
    QString Title;
    QString FileName; // the folder chosen last, offered again next time
    // The last choice as the dialog handed it over: a URL keeps a byte of a
    // name that isn't UTF-8 where Qt had it (a portal's dialog).
    QUrl FileUrl;

    // Shows the dialog modally; true when the user confirmed a folder.
    bool Execute(QWidget* Parent);
};
