// What the faders, level labels and the VIEW grid show is what goes on the wire: the DMX page
// after levels arrived on the VIEW page, the grid's sixteen level columns at the window's
// default size, and the patch window's faders after a language switch. Against the node
// simulator on loopback.

#include "app/Language.h"
#include "app/PatchWindowLinks.h"
#include "app/TForm1.h"
#include "artnet/UdpEndpoint.h"
#include "common/TestWindow.h"
#include "dmx/DmxPage.h"
#include "rdm/TForm2.h"
#include "sim/DmxSource.h"
#include "sim/NodeSimulator.h"
#include "ui/LevelGrid.h"
#include "ui/LogView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class FrameOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        TForm1::Options o;
        o.adapters = LoopbackAdapterOnly(); // never the machine's networks
        o.localPort = 0;
        o.programDir = o.dataDir = dir.path();
        o.startTick = false; // ticks are run by hand, one ArtDmx each on the DMX page
        form = std::make_unique<TForm1>(o);
        form->dmx().SendMode = dmx::DmxSendMode::Broadcast; // to the node the send box names
        form->errorDisplay = [this](const QString& m) { errors << m; };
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

    const sim::DmxSeen& Seen(std::uint16_t universe) { return node().dmx[universe]; }
    sim::NodeState& node() { return simulator->node(0).state(); }

    // Levels arrive on the VIEW page from the node, as a console would send them.
    void ViewReceives(const std::vector<std::uint8_t>& levels) {
        form->PageControl1->setCurrentWidget(form->TabSheet4);
        const int before = form->Message->toPlainText().count(QStringLiteral(" OpDmx:"));
        sim::SendArtDmx(simulator->node(0), 0, levels, QHostAddress::LocalHost, port);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->Message->toPlainText().count(QStringLiteral(" OpDmx:")) > before; },
            5000));
    }

    // One tick on the DMX page; the levels the node got.
    std::vector<std::uint8_t> Sent() {
        const std::uint64_t before = Seen(0).frames;
        form->OnTick();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Seen(0).frames > before; }, 5000));
        return Seen(0).last;
    }

    QTemporaryDir dir;
    QStringList errors;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<sim::NodeSimulator> simulator;
    std::uint16_t port = 0;
};

std::vector<std::uint8_t> Pattern(std::uint8_t seed) {
    std::vector<std::uint8_t> levels(512);
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return levels;
}

TEST_F(FrameOnScreen, DmxPageAfterViewShowsOnItsFadersAndLabelsTheLevelsItSends) {
    form->ScrollBarDMX->setValue(3); // a channel window away from the start
    const std::vector<std::uint8_t> received = Pattern(201);
    ViewReceives(received);

    form->PageControl1->setCurrentWidget(form->TabSheet3);
    form->dmx().StartOutput();
    const std::vector<std::uint8_t> wire = Sent();
    ASSERT_EQ(wire, received);
    for (std::size_t k = 0; k < 12; ++k) {
        const std::uint8_t level = wire[3 + k];
        EXPECT_EQ(form->ScrollBar[k]->value(), 255 - level) << "fader " << k + 1;
        EXPECT_EQ(form->Label_D[k]->text(), QString::number(level)) << "label " << k + 1;
    }
    // Moving the window afterwards shows the received levels there as well.
    form->ScrollBarDMX->setValue(100);
    EXPECT_EQ(form->Label_D[0]->text(), QString::number(received[100]));
    EXPECT_EQ(Sent(), received) << "showing levels changes none";
}

TEST_F(FrameOnScreen, ViewGridShowsAllSixteenLevelColumnsAtTheDefaultSizeAndAfterResizes) {
    form->FitToScreen(QRect(0, 0, 1920, 1080));
    ASSERT_EQ(form->size(), TForm1::kDefaultSize);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->PageControl1->setCurrentWidget(form->TabSheet4);
    LevelGrid* grid = form->StringGrid;
    const auto allColumnsShow = [&](const char* when) {
        QTest::qWait(20); // the page lays itself out
        const int inner = grid->viewport()->width();
        const int last = grid->columnViewportPosition(16) + grid->columnWidth(16);
        EXPECT_EQ(grid->columnViewportPosition(0), 0) << when;
        EXPECT_LE(last, inner) << when << ": column 16 ends outside the grid";
        EXPECT_GT(grid->columnWidth(1), 20) << when << ": \"255\" needs room";
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << when;
    };
    allColumnsShow("default size");
    for (const QSize size : {QSize(1280, 720), QSize(1600, 900), QSize(1366, 768)}) {
        form->resize(size);
        allColumnsShow(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    }
}

TEST_F(FrameOnScreen, PatchFadersShowTheFrameAfterALanguageSwitch) {
    TForm2 patch(LinkPatchWindow(*form));
    form->SetForm2(&patch);
    patch.errorDisplay = [this](const QString& m) { errors << m; };
    const std::vector<std::uint8_t> received = Pattern(14);
    ViewReceives(received); // written while the patch window is hidden
    QTest::mouseClick(form->Label_fernwave, Qt::LeftButton);
    for (int k = 0; k < TForm2::kFaders; ++k) {
        const std::uint8_t level = received[static_cast<std::size_t>(k)];
        EXPECT_EQ(patch.ScrollBar[k]->value(), 255 - level) << "fader " << k + 1;
        EXPECT_EQ(patch.Label_D[k]->text(), QString::number(level)) << "label " << k + 1;
    }
    // Showing them sent nothing and changed no level: the next frame carries the received ones.
    EXPECT_EQ(Seen(0).frames, 0u);
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    form->dmx().StartOutput();
    EXPECT_EQ(Sent(), received);

    // While the patch window is open, levels from the DMX page reach its faders too.
    patch.show();
    form->ScrollBar[0]->setValue(255 - 77);
    EXPECT_EQ(patch.ScrollBar[0]->value(), 255 - 77);
    EXPECT_EQ(patch.Label_D[0]->text(), QStringLiteral("77"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
