// Not a check: the pictures of every page of the main window and of the patch window, in both
// languages, in docs/. Taken by hand under Xvfb with
//   QT_QPA_PLATFORM=xcb xvfb-run -a build/tests/tests_app
//       --gtest_also_run_disabled_tests --gtest_filter='Screenshots.*'
// NOVAGATE_SCREENSHOT_DIR names the folder (default: docs in the working folder).

#include "app/PatchWindowLinks.h"
#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "dmx/DmxFixture.h"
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
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <vector>

namespace {

TEST(Screenshots, DISABLED_EveryPageOfBothWindowsInChineseAndEnglish) {
    const QDir out(qEnvironmentVariable("NOVAGATE_SCREENSHOT_DIR", QStringLiteral("docs")));
    QTemporaryDir dir;
    const QDir shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    for (const char* name : {"lang_ch.ini", "lang_en.ini", "lang_ch_2.ini", "lang_en_2.ini",
                             "A.bmp", "B.bmp", "C.bmp"})
        ASSERT_TRUE(
            QFile::copy(shipped.filePath(QLatin1String(name)), dir.filePath(QLatin1String(name))));
    const char* const pages[] = {"artnet", "rdm", "dmx", "view", "usart", "iap"};
    for (const auto& [code, suffix] : {std::pair{"CHS", "zh"}, std::pair{"ENU", "en"}}) {
        QFile config(dir.filePath(QStringLiteral("config.cfg")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QByteArray("[Form1]\r\nLanguage=") + code + "\r\n");
        config.close();
        TForm1::Options options = LoopbackOptions(dir);
        auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
        options.tickClock = [&now] { return now; };
        TForm1 form(options);
        form.errorDisplay = [](const QString&) {};
        TForm2 patch(LinkPatchWindow(form));
        patch.errorDisplay = [](const QString&) {};
        form.SetForm2(&patch);
        form.FitToScreen(QRect(0, 0, 1366, 768));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

        // Three nodes, ten responders, two of them overlapping, one with no footprint.
        for (const char* node : {"127.0.0.2  NOVAGATE-4 Stage Left Truss", "127.0.0.3  NOVAGATE-4",
                                 "127.0.0.4  NOVAGATE-4 FOH"})
            new QTreeWidgetItem(form.TreeView1, {QString::fromUtf8(node)});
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
            form.ComboBox_UID->addItem(QString::number(i + 1) + QStringLiteral(" UID:0x") +
                                       QString::number(rows[i].uid, 16).toUpper());
        }
        form.ComboBox_UID->setCurrentIndex(0);
        const int levels[] = {255, 201, 14, 21, 28, 128, 64, 0, 30, 180, 90, 255};
        for (int k = 0; k < 12; ++k)
            form.ScrollBar[static_cast<std::size_t>(k)]->setValue(255 - levels[k]);
        form.dmx().monitor.UpdateScreen();
        form.dmx().scenes.SpeedButton_AddClick();
        form.dmx().scenes.SpeedButton_AddClick();

        // Two sources sending universe 0 at 44 and 30 packets/s, one losing a number now and then.
        for (int t = 0; t < 2200; ++t) {
            now += std::chrono::milliseconds(1);
            for (const auto& [ip, rate] :
                 {std::pair{"127.0.0.2", 44}, std::pair{"127.0.0.3", 30}}) {
                if (t * rate / 1000 == (t - 1) * rate / 1000)
                    continue;
                const auto sequence =
                    static_cast<std::uint8_t>(1 + (t * rate / 1000 * 11 / 10) % 255);
                const std::vector<std::uint8_t> d = dmxtest::ArtDmxDatagram(
                    0x5000, sequence, 0, 0,
                    std::vector<std::uint8_t>(512, static_cast<std::uint8_t>(t / 8)));
                form.NMUDP1DataReceived(d, QString::fromLatin1(ip));
            }
        }
        form.ListViewUniverses->topLevelItem(0)->setExpanded(true);
        for (int k = 0; k < 2; ++k) {
            now += std::chrono::milliseconds(300);
            form.dmx().sourceLists.RefreshSourceList(
                std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch())
                    .count());
        }

        for (int page = 0; page < form.PageControl1->count(); ++page) {
            form.PageControl1->setCurrentIndex(page);
            QTest::qWait(150);
            ASSERT_TRUE(form.grab().save(
                out.filePath(QStringLiteral("main-%1-%2-%3.png")
                                 .arg(page + 1)
                                 .arg(QLatin1String(pages[page]), QLatin1String(suffix)))));
        }

        form.rdm().OpenPatchWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&patch));
        // Responder 9 picked in the list and dragged to channel 341.
        patch.ListView1->setCurrentItem(patch.ListView1->topLevelItem(8));
        const QPointF to((340 % 32) * patch.CellWidth + 5, (340 / 32) * patch.CellHeight + 5);
        QMouseEvent move(QEvent::MouseMove, to, patch.PaintBox1->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(patch.PaintBox1, &move);
        QTest::qWait(150);
        ASSERT_TRUE(patch.grab().save(
            out.filePath(QStringLiteral("patch-window-%1.png").arg(QLatin1String(suffix)))));
    }
}

} // namespace
