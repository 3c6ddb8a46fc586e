// gnome_remote: keys and screenshots for a GNOME Shell session, as a user's
// keyboard and the desktop's own screenshot tool give them, for a script
// that drives the program there. One remote-desktop session serves the
// whole run: mutter ends it when its caller's bus connection closes, and
// the first key of a new one may be lost.
// Reads commands from standard input, one a line, and answers each with
// "ok" or "error: WHY" on standard output once it is done:
//   type TEXT    types TEXT, each character as its key
//   key NAME     presses and releases a named key (Tab, Return, Escape,
//                space, BackSpace) or a keysym given as 0xHEX
//   shot FILE    writes a screenshot of the whole screen into FILE (PNG)
//   window FILE  the same of the focused window alone, its frame too
//   pace MS      waits MS milliseconds after each key's press and release
//                from now on (15 at first)
// It ends at the end of its input. Exit 1 when the session can't be made.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

namespace {

const QString MutterService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString SessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
constexpr int CallTimeout = 90000; // ms

// The X keysym of a character: Latin-1 as it is, the rest by code point.
uint32_t KeysymOf(char32_t Char) { return Char < 0x100 ? Char : 0x01000000 | Char; }

bool NamedKeysym(const std::string& Name, uint32_t& Keysym)
{
    static const std::map<std::string, uint32_t> Names = {
        {"Tab", 0xff09}, {"Return", 0xff0d}, {"Escape", 0xff1b}, {"space", 0x20}, {"BackSpace", 0xff08},
        {"Shift_L", 0xffe1}};
    if (const auto Found = Names.find(Name); Found != Names.end()) {
        Keysym = Found->second;
        return true;
    }
    if (Name.size() > 2 && Name.compare(0, 2, "0x") == 0) {
        bool Ok = false;
        Keysym = QString::fromStdString(Name.substr(2)).toUInt(&Ok, 16);
        return Ok;
    }
    return false;
}

class TRemote {
public:
    explicit TRemote(QDBusConnection Bus) : FBus(Bus) {}

    QString Start()
    {
        QDBusInterface Desktop(MutterService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), MutterService,
                               FBus);
        // A shell that has only just come up, on a busy machine, may take
        // longer than D-Bus's 25 seconds.
        Desktop.setTimeout(CallTimeout);
        const QDBusReply<QDBusObjectPath> Session = Desktop.call(QStringLiteral("CreateSession"));
        if (!Session.isValid())
            return Session.error().message();
        FSession = Session.value().path();
        const QDBusMessage Started = Call(QStringLiteral("Start"), {});
        if (Started.type() == QDBusMessage::ErrorMessage)
            return Started.errorMessage();
        // The first key of a new session may be lost: one nobody needs.
        return Key(0xffe1);
    }

    QString Key(uint32_t Keysym)
    {
        for (const bool Pressed : {true, false}) {
            const QDBusMessage Reply =
                Call(QStringLiteral("NotifyKeyboardKeysym"), {QVariant::fromValue(Keysym), Pressed});
            if (Reply.type() == QDBusMessage::ErrorMessage)
                return Reply.errorMessage();
            // As fast as a quick typist, not faster: a client reads its
            // keys from one queue, and some repeat a key held too long.
            QThread::msleep(FPace);
        }
        return {};
    }

    QString Type(const QString& Text)
    {
        for (const char32_t Char : Text.toUcs4())
            if (QString Error = Key(KeysymOf(Char)); !Error.isEmpty())
                return Error;
        return {};
    }

    QString Shot(const QString& File, bool Window)
    {
        QDBusInterface Shell(QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
                             QStringLiteral("org.gnome.Shell.Screenshot"), FBus);
        Shell.setTimeout(CallTimeout);
        // Without the pointer, without the flash.
        const QDBusMessage Reply = Window ? Shell.call(QStringLiteral("ScreenshotWindow"), true, false, false, File)
                                          : Shell.call(QStringLiteral("Screenshot"), false, false, File);
        if (Reply.type() == QDBusMessage::ErrorMessage)
            return Reply.errorMessage();
        if (Reply.arguments().isEmpty() || !Reply.arguments().constFirst().toBool())
            return QStringLiteral("the shell took no screenshot");
        return {};
    }

    void SetPace(unsigned long Milliseconds) { FPace = Milliseconds; }

private:
    QDBusMessage Call(const QString& Method, const QVariantList& Arguments)
    {
        QDBusMessage Message = QDBusMessage::createMethodCall(MutterService, FSession, SessionInterface, Method);
        Message.setArguments(Arguments);
        return FBus.call(Message, QDBus::Block, CallTimeout);
    }

    QDBusConnection FBus;
    QString FSession;
    unsigned long FPace = 15;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected()) {
        std::cerr << "gnome_remote: no session bus\n";
        return 1;
    }
    // The shell takes screenshots for the desktop's own screenshot tool,
    // whose name this holds.
    if (Bus.interface()->registerService(QStringLiteral("org.gnome.Screenshot")).value() !=
        QDBusConnectionInterface::ServiceRegistered) {
        std::cerr << "gnome_remote: can't hold the name org.gnome.Screenshot\n";
        return 1;
    }
    TRemote Remote(Bus);
    if (const QString Error = Remote.Start(); !Error.isEmpty()) {
        std::cerr << "gnome_remote: no remote-desktop session: " << Error.toStdString() << "\n";
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string Line;
    while (std::getline(std::cin, Line)) {
        const size_t Space = Line.find(' ');
        const std::string Command = Line.substr(0, Space);
        const std::string Argument = Space == std::string::npos ? std::string() : Line.substr(Space + 1);
        QString Error;
        uint32_t Keysym = 0;
        if (Command == "type")
            Error = Remote.Type(QString::fromStdString(Argument));
        else if (Command == "key")
            Error = NamedKeysym(Argument, Keysym) ? Remote.Key(Keysym) : QStringLiteral("no such key");
        else if (Command == "shot" || Command == "window")
            Error = Remote.Shot(QString::fromStdString(Argument), Command == "window");
        else if (Command == "pace")
            Remote.SetPace(std::stoul(Argument.empty() ? std::string("15") : Argument));
        else
            Error = QStringLiteral("no such command");
        if (Error.isEmpty())
            std::cout << "ok" << std::endl;
        else
            std::cout << "error: " << Error.toStdString() << std::endl;
    }
    return 0;
}
