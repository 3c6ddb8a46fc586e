#include "uApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>

#include <cerrno>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "uShellRules.h"
#include "uShellTexts.h"

namespace {

struct THeldMessage {
    QtMsgType Type;
    std::string File, Function, Category;
    int Line;
    QString Text;
};

std::mutex HeldLock;
std::vector<THeldMessage> Held;
bool Holding = false;
QtMessageHandler Before = nullptr;

void WriteError(const std::string& Text)
{
    for (size_t Done = 0; Done < Text.size();) {
        const ssize_t Wrote = ::write(STDERR_FILENO, Text.data() + Done, Text.size() - Done);
        if (Wrote < 0 && errno == EINTR)
            continue;
        if (Wrote <= 0)
            break;
        Done += static_cast<size_t>(Wrote);
    }
}

void HoldMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
{
    if (Type == QtFatalMsg) {
        // Qt gives up on its platform and would abort. Where none was
        // asked for, that is no display, or one it can't reach, whatever
        // Qt's account of it; a platform the user named may have failed
        // for a reason of its own, which Qt's words tell.
        if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            const std::lock_guard<std::mutex> Lock(HeldLock);
            for (const THeldMessage& Message : Held)
                WriteError(Message.Text.toStdString() + "\n");
            WriteError(Text.toStdString() + "\n");
        }
        WriteError(StringToUtf8(ShellTexts::NoDesktop));
        ::_exit(1);
    }
    const std::lock_guard<std::mutex> Lock(HeldLock);
    Held.push_back({Type, Context.file ? Context.file : "", Context.function ? Context.function : "",
                    Context.category ? Context.category : "", Context.line, Text});
}

} // namespace

int& TApplication::HoldMessages(int& argc)
{
    Holding = true;
    Before = qInstallMessageHandler(HoldMessage);
    return argc;
}

void TApplication::PassMessagesOn()
{
    if (!Holding)
        return;
    qInstallMessageHandler(Before);
    Holding = false;
    std::vector<THeldMessage> Messages;
    {
        const std::lock_guard<std::mutex> Lock(HeldLock);
        Messages.swap(Held);
    }
    for (const THeldMessage& Message : Messages) {
        const QMessageLogger Logger(Message.File.c_str(), Message.Line, Message.Function.c_str(),
                                    Message.Category.c_str());
        switch (Message.Type) {
        case QtDebugMsg:
            Logger.debug("%s", qUtf8Printable(Message.Text));
            break;
        case QtInfoMsg:
            Logger.info("%s", qUtf8Printable(Message.Text));
            break;
        case QtWarningMsg:
            Logger.warning("%s", qUtf8Printable(Message.Text));
            break;
        default:
            Logger.critical("%s", qUtf8Printable(Message.Text));
            break;
        }
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(HoldMessages(argc), argv)
{
    PassMessagesOn();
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
