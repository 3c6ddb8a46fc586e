#include "uApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>

#include "uShellRules.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Docks and task bars match the window to its desktop entry, and its
    // icon, by this name (on Wayland it is the window's app id).
    setDesktopFileName(QStringLiteral("org.example.SpeechExtractor"));
    // What Qt itself says (its dialogs' words, the log's context menu) in
    // the user's language, as the system's own dialogs do on Windows. The
    // program's own texts have no translations: they stay as they are.
    if (FQtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&FQtTranslator);
}

QString TApplication::Title() const
{
    return QString::fromStdU16String(ShellRules::TitleFromExecutable(applicationFilePath().toStdU16String()));
}

void TApplication::ShowException(const QString& Text, QWidget* Owner)
{
    const QString Shown = QString::fromStdU16String(ShellRules::ErrorBoxText(Text.toStdU16String()));
    QMessageBox Box(QMessageBox::Critical, Title(), Shown, QMessageBox::Ok, Owner);
    Box.exec();
}
