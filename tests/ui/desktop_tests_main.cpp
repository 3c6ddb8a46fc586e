// Runs the window's desktop tests as a desktop runs the program: on an X
// server (at_desktop.sh gives it one) or a Wayland compositor (the Wayland
// stage's), as QT_QPA_PLATFORM says (xcb or wayland), with Qt's GTK
// platform theme, which reads the desktop's font from GTK's settings. The
// font is the one named in SPEECH_DESKTOP_FONT ("Cantarell 11"), written
// where GTK reads it, in a home folder of the tests' own: its settings file
// on X11, the desktop's settings (GSettings, here from a key file) on
// Wayland. Qt's own dialogs, so the tests can drive them.

#include <gtest/gtest.h>

#include <QByteArray>
#include <filesystem>
#include <fstream>

#include "TTempDir.h"
#include "uApplication.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const QByteArray Font = qgetenv("SPEECH_DESKTOP_FONT");
    if (Font.isEmpty()) {
        fprintf(stderr, "desktop_tests: SPEECH_DESKTOP_FONT names no font\n");
        return 2;
    }
    const QByteArray Platform = qgetenv("QT_QPA_PLATFORM");
    if (Platform != "xcb" && Platform != "wayland") {
        fprintf(stderr, "desktop_tests: QT_QPA_PLATFORM is '%s', not xcb or wayland\n", Platform.constData());
        return 2;
    }
    TTempDir Home;
    const std::filesystem::path Config = Home / ".config";
    std::filesystem::create_directories(Config / "gtk-3.0");
    std::filesystem::create_directories(Config / "glib-2.0" / "settings");
    std::filesystem::create_directory(Home / "Desktop");
    std::ofstream(Config / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-font-name=" << Font.toStdString() << "\n";
    std::ofstream(Config / "glib-2.0" / "settings" / "keyfile")
        << "[org/gnome/desktop/interface]\nfont-name='" << Font.toStdString() << "'\n";
    qputenv("HOME", QByteArray::fromStdString(Home.Path().string()));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DESKTOP_DIR");
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("QT_QPA_PLATFORMTHEME", "gtk3");
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TApplication App(argc, argv);
    return RUN_ALL_TESTS();
}
