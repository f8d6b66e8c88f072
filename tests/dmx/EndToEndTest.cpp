// The DMX console against the node simulator on loopback: what the DMX page transmits, what
// the VIEW page shows, and received levels going out again.

#include "DmxFixture.h"
#include "common/TestWindow.h"

#include "artnet/UdpEndpoint.h"
#include "sim/DmxSource.h"
#include "sim/NodeSimulator.h"
#include "ui/LevelGrid.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

using dmxtest::Levels;

class EndToEnd : public ::testing::Test {
protected:
    void Start(bool tick) {
        TForm1::Options o;
        o.adapters = LoopbackAdapterOnly(); // never the machine's networks
        o.localPort = 0;
        o.programDir = o.dataDir = dir.path();
        o.logDir = dir.filePath(QStringLiteral("log"));
        o.startTick = tick;
        form = std::make_unique<TForm1>(o);
        form->dmx().SendMode = dmx::DmxSendMode::Broadcast; // to the node the send box names
        form->errorDisplay = [this](const QString& m) { errors << m; };
        // Tool and nodes share one port, as they share 6454 on a real network.
        port = form->endpoint()->LocalPort();
        form->endpoint()->SetRemotePort(port);
        sim::NodeSimulator::Options so;
        so.nodes = 1;
        so.port = port;
        simulator = std::make_unique<sim::NodeSimulator>(so);
        QString error;
        ASSERT_TRUE(simulator->Start(&error)) << error.toStdString();
        form->ComboBoxSend->addItem(simulator->node(0).Address().toString());
        form->ComboBoxSend->setCurrentIndex(form->ComboBoxSend->count() - 1);
    }
    sim::NodeState& node() { return simulator->node(0).state(); }
    std::uint64_t Frames(std::uint16_t universe) {
        const auto it = node().dmx.find(universe);
        return it == node().dmx.end() ? 0 : it->second.frames;
    }
    void NodeSends(std::uint16_t universe, const std::vector<std::uint8_t>& levels) {
        sim::SendArtDmx(simulator->node(0), universe, levels, QHostAddress::LocalHost, port);
    }
    int ReceiveLines() {
        form->FlushScreen();
        return form->Message->toPlainText().count(QStringLiteral(" OpDmx:"));
    }
    std::vector<std::uint8_t> Grid() {
        std::vector<std::uint8_t> levels;
        for (int r = 1; r <= 32; ++r)
            for (int c = 1; c <= 16; ++c)
                levels.push_back(
                    static_cast<std::uint8_t>(form->StringGrid->CellText(r, c).toInt()));
        return levels;
    }

    QTemporaryDir dir;
    QStringList errors;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<sim::NodeSimulator> simulator;
    std::uint16_t port = 0;
};

TEST_F(EndToEnd, DmxPageSendsOneArtDmxPerTickWithTheFaderLevels) {
    Start(true);
    QTimer* tick = nullptr;
    for (QTimer* timer : form->findChildren<QTimer*>())
        if (timer->isActive() && timer->interval() == 40)
            tick = timer;
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->timerType(), Qt::PreciseTimer); // 40 ms: 25 ArtDmx per second

    form->ScrollBar[0]->setValue(0);   // channel 1 at 255
    form->ScrollBar[1]->setValue(155); // channel 2 at 100
    form->Edit_dmxuni->setText(QStringLiteral("300"));
    // Ticks run, late ones included: after a stall one timer wake-up runs several.
    const auto ticks = [&] { return static_cast<double>(form->TicksRun()); };
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    form->dmx().StartOutput();
    const double ticksBeforeDmx = ticks();

    // About three seconds of ticks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frames(300) >= 75; }, 20000));
    EXPECT_NEAR(static_cast<double>(Frames(300)), ticks() - ticksBeforeDmx,
                2.0);                 // the last may be in flight
    EXPECT_EQ(node().dmx.size(), 1u); // no other universe
    const std::vector<std::uint8_t>& last = node().dmx[300].last;
    ASSERT_EQ(last.size(), 512u);
    EXPECT_EQ(last[0], 255);
    EXPECT_EQ(last[1], 100);
    EXPECT_EQ(last[2], 0);

    // Other pages send nothing: once what was in flight has come (three ticks on), five more
    // ticks bring no frame.
    form->PageControl1->setCurrentWidget(form->TabSheet4);
    const double switched = ticks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks() >= switched + 3; }, 5000));
    const std::uint64_t frames = Frames(300);
    const double ticksBefore = ticks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks() >= ticksBefore + 5; }, 5000));
    EXPECT_EQ(Frames(300), frames);
}

TEST_F(EndToEnd, ViewPageShowsOnlyItsUniverseAndTheDmxPageSendsItOn) {
    Start(false);
    form->Edit_viewuni->setText(QStringLiteral("300"));
    form->Edit_dmxuni->setText(QStringLiteral("5"));
    form->PageControl1->setCurrentWidget(form->TabSheet4);

    const std::vector<std::uint8_t> shown = Levels(3), other = Levels(100);
    NodeSends(300, shown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceiveLines() == 1; }, 5000));
    NodeSends(301, other);
    NodeSends(300 | 0x8000, shown); // the top bit of Net is not part of the universe
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceiveLines() == 2; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(ReceiveLines(), 2); // universe 301 left no trace
    EXPECT_TRUE(
        form->Message->toPlainText().contains(QStringLiteral("Receive from IP127.0.0.2 OpDmx:1")));
    EXPECT_EQ(Grid(), shown);

    form->PageControl1->setCurrentWidget(form->TabSheet3);
    form->dmx().StartOutput();
    form->OnTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frames(5) == 1; }, 5000));
    EXPECT_EQ(node().dmx[5].last, shown);
}

} // namespace
