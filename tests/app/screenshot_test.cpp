// Not a check: the pictures of the main window in docs/, taken by hand under Xvfb with
//   QT_QPA_PLATFORM=xcb xvfb-run -a build/tests/tests_app
//       --gtest_also_run_disabled_tests --gtest_filter='Screenshots.*'
// NOVAGATE_SCREENSHOT_DIR names the folder (default: docs in the working folder).

#include "app/TForm1.h"
#include "common/TestWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST(Screenshots, DISABLED_MainWindowInChineseAndEnglish) {
    const QString out = qEnvironmentVariable("NOVAGATE_SCREENSHOT_DIR", QStringLiteral("docs"));
    QTemporaryDir dir;
    const QDir shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    for (const char* name : {"lang_ch.ini", "lang_en.ini", "lang_ch_2.ini", "lang_en_2.ini"})
        ASSERT_TRUE(
            QFile::copy(shipped.filePath(QLatin1String(name)), dir.filePath(QLatin1String(name))));
    for (const auto& [code, file] :
         {std::pair{"CHS", "main-window-zh.png"}, std::pair{"ENU", "main-window-en.png"}}) {
        QFile config(dir.filePath(QStringLiteral("config.cfg")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QByteArray("[Form1]\r\nLanguage=") + code + "\r\n");
        config.close();
        TForm1::Options options = LoopbackOptions(dir);
        TForm1 form(options);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(200);
        ASSERT_TRUE(form.grab().save(QDir(out).filePath(QLatin1String(file))));
    }
}

} // namespace
