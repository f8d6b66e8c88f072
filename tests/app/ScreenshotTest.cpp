// Not a check: the pictures in docs/, of every page of the main window and of the patch window
// in both languages, taken from the running window against simulated nodes on loopback. The
// nodes are found by a search, the responders by "Find", the sources by real streams; the
// faders are moved and the scenes added as a technician would. Nothing is put into a table by
// hand. scripts/screenshots.sh runs it under Xvfb; NOVAGATE_SCREENSHOT_DIR names the folder
// (default: docs in the working folder).

#include "app/PatchWindowLinks.h"
#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "dmx/ChannelHistoryWindow.h"
#include "dmx/DmxPage.h"
#include "rdm/RdmPage.h"
#include "rdm/TForm2.h"
#include "sim/DmxSource.h"
#include "sim/NodeSimulator.h"
#include "sim/RdmNodeBus.h"
#include "ui/HistoryPlot.h"
#include "ui/LevelGrid.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <array>
#include <cmath>
#include <vector>

namespace {

// A chase on universe 0 from two consoles, as a technician watching a show sees it.
std::vector<std::uint8_t> Chase(int frame, int phase) {
    std::vector<std::uint8_t> levels(512);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double wave = std::sin((static_cast<double>(i) + frame + phase) * 0.21);
        levels[i] = static_cast<std::uint8_t>(127.5 + 127.5 * wave);
    }
    return levels;
}

bool Save(QWidget& window, const QDir& out, const QString& name) {
    QTest::qWait(150); // the last repaints
    return window.grab().save(out.filePath(name));
}

TEST(Screenshots, DISABLED_EveryPageOfBothWindowsInChineseAndEnglish) {
    const QDir out(qEnvironmentVariable("NOVAGATE_SCREENSHOT_DIR", QStringLiteral("docs")));
    const QDir shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    const char* const pages[] = {"artnet", "rdm", "dmx", "view", "usart", "iap"};
    for (const auto& [code, suffix] : {std::pair{"CHS", "zh"}, std::pair{"ENU", "en"}}) {
        QTemporaryDir dir;
        for (const char* name : {"lang_ch.ini", "lang_en.ini", "lang_ch_2.ini", "lang_en_2.ini",
                                 "A.bmp", "B.bmp", "C.bmp"})
            ASSERT_TRUE(QFile::copy(shipped.filePath(QLatin1String(name)),
                                    dir.filePath(QLatin1String(name))));
        QFile config(dir.filePath(QStringLiteral("config.cfg")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QByteArray("[Form1]\r\nLanguage=") + code + "\r\n");
        config.close();

        TForm1 form(LoopbackOptions(dir));
        QStringList errors;
        form.errorDisplay = [&errors](const QString& m) { errors << m; };
        TForm2 patch(LinkPatchWindow(form));
        patch.errorDisplay = form.errorDisplay;
        form.SetForm2(&patch);
        form.FitToScreen(QRect(0, 0, 1366, 768));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const std::uint16_t port = SendToLoopbackNodes(form);

        // Three nodes, responders behind port A of each.
        sim::NodeSimulator::Options s;
        s.nodes = 3;
        s.port = port;
        sim::NodeSimulator simulator(s);
        sim::InstallRdmResponders(simulator, {4, 1});
        QString error;
        ASSERT_TRUE(simulator.Start(&error)) << error.toStdString();
        for (int k = 0; k < 3; ++k)
            simulator.node(k).state().subSwitch = 0; // every port A line on universe 0
        ASSERT_TRUE(form.CreateTimer());
        // The start-up lines name the temporary folder this runs in: the pictures show the
        // lines of what was done here.
        QTest::mouseClick(form.SpeedButton10, Qt::LeftButton);

        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton); // search
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form.TreeView1->topLevelItemCount() == 3; }, 5000));

        form.PageControl1->setCurrentWidget(form.TabSheet2);
        QTest::mouseClick(form.SpeedButton2, Qt::LeftButton); // Find
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.ComboBox_UID->count() == 12; }, 10000));
        QTest::qWait(1500); // the device information of each, read on the page's ticks
        form.ComboBox_UID->setCurrentIndex(0);

        form.PageControl1->setCurrentWidget(form.TabSheet3);
        const std::array<int, 12> faders = {255, 201, 14, 21, 28, 128, 64, 0, 30, 180, 90, 255};
        for (std::size_t k = 0; k < faders.size(); ++k)
            form.ScrollBar[k]->setValue(255 - faders[k]);
        QTest::mouseClick(form.SpeedButton_Add, Qt::LeftButton);
        QTest::mouseClick(form.SpeedButton_Add, Qt::LeftButton);

        // Two consoles on universe 0, at 44 and 30 frames a second.
        form.PageControl1->setCurrentWidget(form.TabSheet4);
        int frame = 0;
        QTimer consoles;
        consoles.setTimerType(Qt::PreciseTimer);
        QObject::connect(&consoles, &QTimer::timeout, &consoles, [&] {
            ++frame;
            sim::SendArtDmx(simulator.node(1), 0, Chase(frame, 0), QHostAddress::LocalHost, port);
            if (frame % 3 != 0)
                sim::SendArtDmx(simulator.node(2), 0, Chase(frame, 40), QHostAddress::LocalHost,
                                port);
        });
        consoles.start(23);
        QTest::qWait(2500);
        form.ListViewUniverses->topLevelItem(0)->setExpanded(true);
        QTest::qWait(300);

        for (int page = 0; page < form.PageControl1->count(); ++page) {
            form.PageControl1->setCurrentIndex(page);
            ASSERT_TRUE(Save(form, out,
                             QStringLiteral("main-%1-%2-%3.png")
                                 .arg(page + 1)
                                 .arg(QLatin1String(pages[page]), QLatin1String(suffix))));
        }
        // The grid scrolled to its last row: both headings stay in view.
        form.PageControl1->setCurrentWidget(form.TabSheet4);
        QScrollBar* rows = form.StringGrid->verticalScrollBar();
        rows->setValue(rows->maximum());
        ASSERT_GT(rows->maximum(), 0) << "the grid shows every row: nothing to scroll";
        ASSERT_TRUE(
            Save(form, out, QStringLiteral("view-scrolled-%1.png").arg(QLatin1String(suffix))));
        consoles.stop();
        rows->setValue(0);

        // Fault-finding: a console whose levels stand still but for channel 7, which blips now
        // and then, and another on universe 1 that differs from it in three channels.
        QTimer steady;
        steady.setTimerType(Qt::PreciseTimer);
        int tick = 0;
        QObject::connect(&steady, &QTimer::timeout, &steady, [&] {
            ++tick;
            std::vector<std::uint8_t> levels = Chase(0, 0);
            levels[6] = tick % 15 == 0 ? 255 : levels[6];
            levels[20] = static_cast<std::uint8_t>(tick * 3); // a fade that keeps going up
            sim::SendArtDmx(simulator.node(1), 0, levels, QHostAddress::LocalHost, port);
            levels[33] ^= 0x40;
            levels[70] = 0;
            levels[300] = 255;
            sim::SendArtDmx(simulator.node(2), 1, levels, QHostAddress::LocalHost, port);
        });
        steady.start(23);
        QTest::qWait(500);
        QTest::mouseClick(form.SpeedButtonFlicker, Qt::LeftButton);
        form.Edit_compareuni->setText(QStringLiteral("1"));
        QTest::qWait(1500);
        form.StringGrid->SetCurrentChannel(7);
        ASSERT_TRUE(
            Save(form, out, QStringLiteral("view-tools-%1.png").arg(QLatin1String(suffix))));
        form.dmx().viewTools.SpeedButtonHistoryClick();
        ChannelHistoryWindow* history = form.dmx().viewTools.History();
        ASSERT_NE(history, nullptr);
        history->ChannelsBox()->setText(QStringLiteral("7, 21, 34"));
        history->Follow(history->ChannelsBox()->text());
        history->Plot()->Zoom(0.1); // the last 6 s
        QTest::qWait(2000);
        steady.stop();
        QTest::qWait(400); // a pause the gaps show
        steady.start(23);
        QTest::qWait(1000);
        ASSERT_TRUE(
            Save(*history, out, QStringLiteral("view-history-%1.png").arg(QLatin1String(suffix))));
        steady.stop();
        history->close();

        form.rdm().OpenPatchWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&patch));
        // The ninth responder picked in the list and dragged towards channel 341.
        patch.ListView1->setCurrentItem(patch.ListView1->topLevelItem(8));
        const QPointF to((340 % 32) * patch.CellWidth + 5, (340 / 32) * patch.CellHeight + 5);
        QMouseEvent move(QEvent::MouseMove, to, patch.PaintBox1->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(patch.PaintBox1, &move);
        ASSERT_TRUE(
            Save(patch, out, QStringLiteral("patch-window-%1.png").arg(QLatin1String(suffix))));
        form.DestroyTimer();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
}

} // namespace
