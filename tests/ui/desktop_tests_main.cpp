// Runs the window's desktop tests as a desktop runs the program: on an X
// server (at_desktop.sh gives it one) with Qt's GTK platform theme, which
// reads the desktop's font from GTK's settings. The font is the one named
// in SPEECH_DESKTOP_FONT ("Cantarell 11"), written where GTK reads it, in
// a home folder of the tests' own. Qt's own dialogs, so the tests can drive
// them.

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
    TTempDir Home;
    std::filesystem::create_directories(Home / ".config" / "gtk-3.0");
    std::filesystem::create_directory(Home / "Desktop");
    std::ofstream(Home / ".config" / "gtk-3.0" / "settings.ini")
        << "[Settings]\ngtk-font-name=" << Font.toStdString() << "\n";
    qputenv("HOME", QByteArray::fromStdString(Home.Path().string()));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DESKTOP_DIR");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_QPA_PLATFORMTHEME", "gtk3");
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TApplication App(argc, argv);
    return RUN_ALL_TESTS();
}
