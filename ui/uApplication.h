#pragma once
// The application object: start-up, the message loop, and the standard
// error box for any error that escapes an event handler.

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    // The caption of the error box: the executable's name without its
    // folder, cut before its first full stop, every letter after the first
    // in lower case (SPEECH.EXE gives "Speech").
    QString Title() const;
    static QString TitleFromExecutable(const QString& Executable);

    // The message of the error box: the error's text, with a full stop added
    // unless it is empty or already ends in a character up to U+002E.
    static QString ErrorBoxText(const QString& Text);

    // Shows the standard error box over the active window.
    void ShowException(const QString& Text);

    bool notify(QObject* Receiver, QEvent* Event) override;
};

#define Application (static_cast<TApplication*>(QCoreApplication::instance()))
