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
    // A dialog's window is made before it is shown (its completion list
    // needs it as a parent), and by default that makes every control of the
    // main window a native window too. Qt 6.4 on Wayland shows those as
    // subsurfaces and tells the compositor the wrong place for what they
    // draw, so GNOME kept the log's old rows on screen after a scroll. The
    // controls stay parts of the main window.
    setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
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
