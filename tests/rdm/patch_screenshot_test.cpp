// Not a check: the pictures of the patch window in docs/, taken by hand under Xvfb with
//   QT_QPA_PLATFORM=xcb xvfb-run -a build/tests/tests_rdm
//       --gtest_also_run_disabled_tests --gtest_filter='Screenshots.*'
// NOVAGATE_SCREENSHOT_DIR names the folder (default: docs in the working folder).

#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "dmx/DmxPage.h"
#include "rdm/RdmPage.h"
#include "rdm/TForm2.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

TEST(Screenshots, DISABLED_PatchWindowInChineseAndEnglish) {
    const QString out = qEnvironmentVariable("NOVAGATE_SCREENSHOT_DIR", QStringLiteral("docs"));
    QTemporaryDir dir;
    const QDir shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    for (const char* name : {"lang_ch.ini", "lang_en.ini", "lang_ch_2.ini", "lang_en_2.ini"})
        ASSERT_TRUE(
            QFile::copy(shipped.filePath(QLatin1String(name)), dir.filePath(QLatin1String(name))));
    for (const auto& [code, file] :
         {std::pair{"CHS", "patch-window-zh.png"}, std::pair{"ENU", "patch-window-en.png"}}) {
        QFile config(dir.filePath(QStringLiteral("config.cfg")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QByteArray("[Form1]\r\nLanguage=") + code + "\r\n");
        config.close();
        TForm1::Options options = LoopbackOptions(dir);
        TForm1 form(options);
        TForm2 patch(form);
        form.SetForm2(&patch);
        patch.errorDisplay = [](const QString&) {};
        form.errorDisplay = [](const QString&) {};

        // Ten responders, two of them overlapping, one with no footprint.
        struct Row {
            std::uint64_t uid;
            std::uint16_t start, footprint;
        } rows[] = {{0x7FF000010101, 0, 16},  {0x7FF000010102, 16, 16}, {0x7FF000010103, 32, 24},
                    {0x7FF000010104, 60, 8},  {0x7FF000020101, 64, 32}, {0x7FF000020102, 90, 12},
                    {0x7FF000020103, 160, 4}, {0x7FF000020104, 200, 0}, {0x7FF0000A0001, 300, 40},
                    {0x7FF0000A0002, 480, 32}};
        rdm::UidTable& table = form.rdm().RdmUidList;
        table.count = std::size(rows);
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            table.rows[i] = {rows[i].uid, 1, rows[i].footprint, rows[i].start};
            form.ComboBox_UID->addItem(QString::number(i + 1));
        }
        form.rdm().OpenPatchWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&patch));
        // Responder 9 picked in the list and dragged to channel 341.
        patch.ListView1->setCurrentItem(patch.ListView1->topLevelItem(8));
        const QPointF to((340 % 32) * patch.CellWidth + 5, (340 / 32) * patch.CellHeight + 5);
        QMouseEvent move(QEvent::MouseMove, to, patch.PaintBox1->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(patch.PaintBox1, &move);
        const int levels[] = {255, 200, 128, 64, 0, 30};
        for (int k = 0; k < 6; ++k)
            patch.ScrollBar[static_cast<std::size_t>(k)]->setValue(255 - levels[k]);
        QTest::qWait(200);
        ASSERT_TRUE(patch.grab().save(QDir(out).filePath(QLatin1String(file))));
    }
}

} // namespace
