// "[DMX] Send" in config.cfg: broadcast (the default) reaches every node; unicast reaches only
// the nodes found with an output on the page's universe, and broadcasts until one is known.

#include "artnet/NodePage.h"
#include "artnet/UdpEndpoint.h"
#include "common/TestWindow.h"
#include "dmx/DmxDestinations.h"
#include "sim/NodeSimulator.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(DmxSendMode, ConfigValue) {
    EXPECT_EQ(dmx::ParseDmxSendMode("unicast"), dmx::DmxSendMode::Unicast);
    EXPECT_EQ(dmx::ParseDmxSendMode(" Unicast "), dmx::DmxSendMode::Unicast);
    EXPECT_EQ(dmx::ParseDmxSendMode("broadcast"), dmx::DmxSendMode::Broadcast);
    EXPECT_EQ(dmx::ParseDmxSendMode(""), dmx::DmxSendMode::Broadcast);
    EXPECT_EQ(dmx::ParseDmxSendMode("uni"), dmx::DmxSendMode::Broadcast);
}

TEST(DmxSendMode, UnicastReachesOnlyTheNodesOutputtingTheUniverse) {
    struct Case {
        const char* what;
        const char* config; // nullptr: no config.cfg
        std::array<std::uint64_t, 3> framesAfterSearch;
    };
    const Case cases[] = {
        {"default", nullptr, {3, 3, 3}},
        {"broadcast", "[DMX]\r\nSend=broadcast\r\n", {3, 3, 3}},
        {"unicast", "[DMX]\r\nSend=unicast\r\n", {0, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        if (c.config) {
            QFile file(dir.filePath(QStringLiteral("config.cfg")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.config);
        }
        TestWindow w(LoopbackOptions(dir));
        TForm1& f = *w.form;
        sim::NodeSimulator::Options o;
        o.nodes = 3;
        o.port = SendToLoopbackNodes(f);
        sim::NodeSimulator simulator(o);
        QString error;
        ASSERT_TRUE(simulator.Start(&error)) << error.toStdString();
        const auto frames = [&](int k) {
            const auto& dmx = simulator.node(k).state().dmx;
            const auto it = dmx.find(16);
            return it == dmx.end() ? std::uint64_t{0} : it->second.frames;
        };
        const auto tick = [&](int n) {
            f.PageControl1->setCurrentWidget(f.TabSheet3);
            for (int i = 0; i < n; ++i)
                f.OnTick();
        };
        f.Edit_dmxuni->setText(QStringLiteral("16")); // node 1's port A

        // No node known yet: every mode broadcasts.
        tick(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames(0) + frames(1) + frames(2) == 6; }, 3000));

        f.PageControl1->setCurrentWidget(f.TabSheet1);
        QTest::mouseClick(f.SpeedButton1, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.nodes().NodeCount() == 3; }, 5000));
        tick(3);
        QTest::qWait(200);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(frames(k), 2 + c.framesAfterSearch[static_cast<std::size_t>(k)])
                << "node " << k;
    }
}

} // namespace
