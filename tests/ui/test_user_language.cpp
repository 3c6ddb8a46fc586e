// The window in the user's language, German here: Qt's own words (its file
// dialog, the log's context menu) are German, the program's own texts and
// rules stay as they are, and the system's error text is the system's.
// Run by in_german.sh, which makes the locale.

#include <gtest/gtest.h>

#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <memory>

#include "TDialogSteps.h"
#include "TModalScript.h"
#include "TSouBuilder.h"
#include "TTempDir.h"
#include "formMain.h"
#include "uCommandLinkButton.h"
#include "uOsVersion.h"

namespace fs = std::filesystem;

void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace {

QString Q(const fs::path& Path) { return QString::fromStdString(Path.string()); }

// The file dialog's steps, which first see Qt's title for it in German.
TModalScript::TStep TypeFile(const QString& Path)
{
    return [Step = ChooseFile(Path)](QWidget* Dialog) {
        EXPECT_EQ(Dialog->windowTitle(), "Öffnen") << "Qt's title for an open dialog, in German";
        Step(Dialog);
    };
}

} // namespace

TEST(UserLanguage, QtsWordsAreTheUsersAndTheProgramsStayAsTheyAre)
{
    // Not German: this test would prove nothing.
    ASSERT_EQ(QLocale().name(), "de_DE");
    ASSERT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "de_DE.UTF-8") << "the C library's locale is not made";
    GetOsMajorVersion = [] { return 10; };

    TfrmMain Form;
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    EXPECT_EQ(Form.windowTitle(), "Brinmoor Vadaze Speech Extractor");
    EXPECT_EQ(Form.btnChooseSource->text(), "Select the monster.sou file");
    EXPECT_EQ(Form.btnChooseSource->description(), "Then choose where to save the files");
    EXPECT_EQ(Form.memoLog->toPlainText().split(u'\n').value(1), "Version 0.1");

    const std::unique_ptr<QMenu> Menu(Form.memoLog->createStandardContextMenu());
    QStringList Words;
    for (const QAction* Action : Menu->actions())
        if (!Action->isSeparator())
            Words << Action->text().remove(u'&').section(u'\t', 0, 0);
    EXPECT_EQ(Words, (QStringList{"Rückgängig", "Wiederherstellen", "Ausschneiden", "Kopieren", "Einfügen",
                                  "Löschen", "Alles auswählen"}));

    TTempDir Dir;
    const fs::path Source = Dir / "monster.sou", Out = Dir / "out", Missing = Dir / "missing.sou";
    fs::create_directory(Out);
    TSouBuilder Sou;
    Sou.Add({.Samples = Ramp(100)});
    WriteBytes(Source, Sou.Bytes());

    // The system's reason in the system's language, in the program's own
    // sentence with its full stop. This run first: a dialog given the last
    // run's file selects it again as it loads its folder, over a name typed
    // too soon.
    const QString Reason = QString::fromLocal8Bit(std::strerror(ENOENT));
    EXPECT_NE(Reason, "No such file or directory") << "the C library speaks German too";
    const QString Expected = "Cannot open file \"" + Q(Missing) + "\". " + Reason + ".";
    {
        TModalScript Script({TypeFile(Q(Missing)), ChooseFolder(Q(Out)), [&](QWidget* Dialog) {
                                 auto* Box = qobject_cast<QMessageBox*>(Dialog);
                                 ASSERT_NE(Box, nullptr) << "expected the error box";
                                 EXPECT_EQ(Box->windowTitle(), "ui_language_tests");
                                 EXPECT_EQ(Box->text(), Expected);
                                 QMetaObject::invokeMethod(Box->button(QMessageBox::Ok), "click",
                                                           Qt::QueuedConnection);
                             }});
        QTest::mouseClick(Form.btnChooseSource, Qt::LeftButton);
        EXPECT_EQ(Script.Left(), 0u);
    }

    {
        TModalScript Script({TypeFile(Q(Source)), ChooseFolder(Q(Out))});
        QTest::mouseClick(Form.btnChooseSource, Qt::LeftButton);
        EXPECT_EQ(Script.Left(), 0u);
    }
    const QStringList Lines = Form.memoLog->toPlainText().split(u'\n');
    EXPECT_EQ(Lines.value(Lines.size() - 2), "Opened " + Q(Source));
    EXPECT_EQ(Lines.last(), "All done! 1 files dumped");
    EXPECT_TRUE(fs::exists(Out / "1.wav"));

    GetOsMajorVersion = RealOsMajorVersion;
}
