// Runs the window's tests inside the real application object, on Qt's
// offscreen platform, with Qt's own dialogs so that the tests can drive them
// and a home folder of their own.

#include <gtest/gtest.h>

#include <filesystem>

#include <QDir>

#include "TTempDir.h"
#include "uApplication.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TTempDir Home;
    std::filesystem::create_directory(Home / "Desktop");
    qputenv("HOME", QByteArray::fromStdString(Home.Path().string()));
    qunsetenv("XDG_DESKTOP_DIR");
    qunsetenv("XDG_CONFIG_HOME");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TApplication App(argc, argv);
    return RUN_ALL_TESTS();
}
