#pragma once
// The application object: start-up, the message loop, and the standard
// error box.

#include <QApplication>
#include <QTranslator>

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    // The caption of the error box, from the executable's name.
    QString Title() const;

    // Shows the standard error box, owned by Owner (the main window), so
    // that it stays with it whichever window is active.
    void ShowException(const QString& Text, QWidget* Owner);

private:
    // Until the application object stands, Qt's messages are held back: a
    // start that finds no display ends with the program's one line, status
    // 1, instead of Qt's abort; any other start passes them on.
    static int& HoldMessages(int& argc);
    static void PassMessagesOn();

    // Qt's own words: its dialogs, the log's context menu.
    QTranslator FQtTranslator;
};

// The one application object, as the window reaches it. A function, not a
// macro: Qt's own headers use the name Application too.
inline TApplication* Application() { return static_cast<TApplication*>(QCoreApplication::instance()); }
