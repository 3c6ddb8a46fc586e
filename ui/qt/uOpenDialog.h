#pragma once
// The open-file dialog. Its filter is a list of "description|patterns" pairs
// joined by "|", patterns separated by ";", e.g. "Sound files|*.wav;*.voc".

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

class TOpenDialog {
public:
    QString Filter;
    QString Title;    // empty: the system's default
    QString FileName; // the last choice, offered again next time
    // The last choice as the dialog handed it over: a URL keeps a byte of a
    // name that isn't UTF-8 where Qt had it (a portal's dialog).
    QUrl FileUrl;

    // Shows the dialog modally; true when the user confirmed a name, which
    // need not name an existing file.
    bool Execute(QWidget* Parent);

    // The filter as the dialog lists it: "Sound files (*.wav *.voc)".
    static QStringList NameFilters(const QString& Filter);
};
