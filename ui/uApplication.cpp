/*
 * Delivers Qt events under a guard, so that an exception leaving an event handler is shown in a
 * message box instead of unwinding into Qt; the caption comes from the executable's name and the
 * message from the exception.
 */
#include "uApplication.h"

#include <QFileInfo>
#include <QMessageBox>
#include <exception>

#include "uExceptions.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString TApplication::TitleFromExecutable(const QString& Executable)
{
    QString Name = QFileInfo(Executable).fileName();
    const qsizetype Dot = Name.indexOf(u'.');
    if (Dot >= 0)
        Name.truncate(Dot);
    if (Name.size() > 1)
        Name = Name.left(1) + Name.mid(1).toLower();
    return Name;
}

QString TApplication::Title() const { return TitleFromExecutable(applicationFilePath()); }

QString TApplication::ErrorBoxText(const QString& Text)
{
    // "Failed" becomes "Failed."; a closing "!" (U+0021) stays as it is, while "?" (U+003F) lies
    // above the limit and gets a full stop.
    if (!Text.isEmpty() && Text.back().unicode() > u'.')
        return Text + u'.';
    return Text;
}

void TApplication::ShowException(const QString& Text)
{
    QMessageBox Box(QMessageBox::Critical, Title(), ErrorBoxText(Text), QMessageBox::Ok, activeWindow());
    Box.exec();
}

bool TApplication::notify(QObject* Receiver, QEvent* Event)
{
    // The one place errors are caught: the handler that raised it ends, the
    // program goes on.
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const Exception& Error) {
        ShowException(QString::fromStdU16String(Error.Message()));
    } catch (const std::exception& Error) {
        ShowException(QString::fromUtf8(Error.what()));
    }
    // Reached only after a caught error: the event is reported as not handled.
    return false;
}
