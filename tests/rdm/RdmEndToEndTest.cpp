// The real window against the simulator on loopback: two nodes with six responders behind
// port A (and six behind port B) each.

#include "app/TForm1.h"
#include "artnet/UdpEndpoint.h"
#include "rdm/RdmNetworkFixture.h"
#include "rdm/RdmPage.h"
#include "sim/NodeSimulator.h"
#include "sim/RdmNodeBus.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Runs the real form against simulated nodes on loopback, using the layout given to StartNetwork,
// and waits on the message log instead of on timers.
class RdmEndToEnd : public RdmNetworkFixture {
protected:
    void SetUp() override { StartNetwork({6, 2}); }

    // Polls the log for up to 3000 ms until it holds at least count lines containing part. It
    // returns false on a timeout, so a test can assert on it.
    bool WaitForLog(const QString& part, int count) {
        return QTest::qWaitFor([&] { return LogCount(part) >= count; }, 3000);
    }

    // start is the one-based address as a responder reports it, which matches the entry text. A
    // row's stored StartAddress is that value minus one.
    QString Expected(int position, std::uint64_t uid, std::uint16_t start, std::uint16_t footprint,
                     int universe) {
        char text[96];
        std::snprintf(text, sizeof text, "%d UID:0x%012llX Addr:%03d Ch:%03d Uni:%d", position,
                      static_cast<unsigned long long>(uid), start, footprint, universe);
        return QString::fromLatin1(text);
    }

    // Discovery of port A, then the DEVICE_INFO sweep over the RDM page's ticks until it ends.
    // Returns the ticks the sweep took.
    int DiscoverAndSweep() {
        // The table count is taken before the click, so this works on a repeated Find too.
        const int tables = LogCount(QStringLiteral("OpTodData:"));
        QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
        // Port A of both nodes; the tables of port B are dropped without a line.
        EXPECT_TRUE(WaitForLog(QStringLiteral("OpTodData:"), tables + 2));
        // This short wait lets late tables arrive before the page is switched.
        QTest::qWait(30);
        form->PageControl1->setCurrentWidget(form->TabSheet2);
        int ticks = 0;
        // The 1000-tick cap stops the loop if the sweep never finishes.
        while (form->rdm().sweeps.DeviceInfoSweep.rounds != 0 && ticks < 1000) {
            const int answers = LogCount(QStringLiteral("PID:0x0060"));
            // This predicts whether this tick sends a DEVICE_INFO GET: the last request was
            // answered and the sweep index still points at a listed UID.
            const bool asked = form->rdm().sweeps.DeviceInfoSweep.replyReceived == 1 &&
                               form->rdm().sweeps.DeviceInfoSweep.index <
                                   static_cast<std::uint32_t>(form->ComboBox_UID->count());
            form->OnTick();
            ++ticks;
            if (asked) { // the next tick comes 40 ms later; loopback answers well before
                EXPECT_TRUE(WaitForLog(QStringLiteral("PID:0x0060"), answers + 1));
            }
        }
        return ticks;
    }
};

TEST_F(RdmEndToEnd, FindListsPortAAndTheSweepFillsEveryRow) {
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    // Each node answers AtcNone and AtcFlush alike, at once.
    ASSERT_TRUE(WaitForLog(QStringLiteral("OpTodData:"), 4));
    QTest::qWait(30);
    // The second table from each node repeats its UIDs, so there are twelve rows, not twenty-four.
    ASSERT_EQ(form->ComboBox_UID->count(), 12);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 6; ++i) {
            // Node k + 1 sits in bits 16 and up, and responder i + 1 in the low bits.
            const std::uint64_t uid = 0x7FF000000000ull | (std::uint64_t(k + 1) << 16) | (i + 1);
            EXPECT_EQ(form->ComboBox_UID->itemText(6 * k + i),
                      Expected(6 * k + i + 1, uid, 1, 0, 0));
        }
    EXPECT_EQ(LogCount(QStringLiteral("Receive from IP127.0.0.2 Universe:0 OpTodData:6")), 2);
    EXPECT_EQ(LogCount(QStringLiteral("Receive from IP127.0.0.3 Universe:0 OpTodData:6")), 2);

    const int ticks = DiscoverAndSweep(); // a second Find adds nothing and starts a new sweep
    EXPECT_EQ(form->ComboBox_UID->count(), 12);
    // A taken table sets two rounds, and each round spends one tick per row plus one to close,
    // giving 2 × 13 = 26.
    EXPECT_EQ(ticks, 2 * (12 + 1)) << "one tick per answering responder, one to end each pass";
    // The tick count is stored in the test's result output.
    RecordProperty("device_info_sweep_ticks", ticks);

    const RdmPage& rdm = form->rdm();
    for (int row = 0; row < 12; ++row) {
        const rdm::UidRow& r = rdm.RdmUidList.rows[static_cast<std::size_t>(row)];
        const sim::RdmResponder& s = Responder(r.Uid);
        EXPECT_EQ(r.Footprint, s.Footprint());
        EXPECT_EQ(r.StartAddress + 1, s.startAddress);
        EXPECT_EQ(form->ComboBox_UID->itemText(row),
                  Expected(row + 1, r.Uid, s.startAddress, s.Footprint(), 0));
        // at() throws if DEVICE_INFO was never asked, so a responder the sweep skipped fails the
        // test.
        EXPECT_EQ(s.gets.at(0x0060), 2u) << "asked once per pass";
    }
}

TEST_F(RdmEndToEnd, PickReadWriteIdentifyAndSort) {
    DiscoverAndSweep();
    // Row 8 is 6 × 1 + 2, the third responder of the second node, which is UID 0x7FF000020003.
    const int pick = 8; // node 2, responder 3
    const std::uint64_t uid = form->rdm().RdmUidList.rows[pick].Uid;
    ASSERT_EQ(uid, 0x7FF000020003u);
    sim::RdmResponder& responder = Responder(uid);

    form->ComboBox_UID->setCurrentIndex(pick);
    // The signal is emitted by hand because setCurrentIndex alone does not emit activated, and the
    // read is started by activated.
    emit form->ComboBox_UID->activated(pick);
    ASSERT_TRUE(WaitForLog(QStringLiteral("PID:0x00E1"), 3));
    QTest::qWait(30);
    EXPECT_EQ(form->Edit_Manu->text(), QStringLiteral("NOVAGATE Sim"));
    EXPECT_EQ(form->Edit_Model->text(), QString::fromStdString(responder.modelDescription));
    EXPECT_EQ(form->Edit_DeviceName->text(), QStringLiteral("Fixture 2.A.3"));
    EXPECT_EQ(form->Edit_Category->text(), QStringLiteral("Scanner"));
    EXPECT_EQ(form->Edit_footprint->text(), QString::number(responder.Footprint()));
    EXPECT_EQ(form->Edit_address->text(), QString::number(responder.startAddress));
    ASSERT_EQ(form->ComboBox_personality->count(), 3);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(
            form->ComboBox_personality->itemText(n),
            QStringLiteral("Mode %1(%2ch)").arg(n + 1).arg(responder.personalities[n].footprint));
    EXPECT_EQ(form->ComboBox_personality->currentIndex(), 1);

    // Changed as the technician does: "写Write" sends what was changed.
    form->Edit_address->setText(QStringLiteral("300"));
    form->ComboBox_personality->setCurrentIndex(2);
    emit form->ComboBox_personality->activated(2);
    form->Edit_DeviceName->selectAll();
    QTest::keyClicks(form->Edit_DeviceName, QStringLiteral("Wash 7"));
    const int setAnswers = LogCount(QStringLiteral("RDM_SET_COMMAND_RESPONSE"));
    const int infoAnswers = LogCount(QStringLiteral("PID:0x0060"));
    QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
    // Three changed fields bring three SET responses, and one DEVICE_INFO reread follows.
    ASSERT_TRUE(WaitForLog(QStringLiteral("RDM_SET_COMMAND_RESPONSE"), setAnswers + 3));
    ASSERT_TRUE(WaitForLog(QStringLiteral("PID:0x0060"), infoAnswers + 1));
    EXPECT_EQ(responder.startAddress, 300);
    // Combo index 2 is personality 3 on the responder.
    EXPECT_EQ(responder.personality, 3);
    EXPECT_EQ(responder.deviceLabel, "Wash 7");
    EXPECT_EQ(form->ComboBox_UID->itemText(pick),
              Expected(pick + 1, uid, 300, responder.personalities[2].footprint, 0));

    QTest::mouseClick(form->BitBtn_Identify, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.identify; }, 3000));
    QTest::mouseClick(form->BitBtn_Identify, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !responder.identify; }, 3000));
    // The second click turns identify off and puts the button's label back.
    EXPECT_EQ(form->BitBtn_Identify->text(), QStringLiteral("识别Identify"));

    QTest::mouseClick(form->ImageB, Qt::LeftButton);
    const RdmPage& rdm = form->rdm();
    for (int row = 0; row < 12; ++row) {
        const rdm::UidRow& r = rdm.RdmUidList.rows[static_cast<std::size_t>(row)];
        if (row > 0) {
            // After the sort, start addresses never decrease down the list.
            EXPECT_LE(rdm.RdmUidList.rows[static_cast<std::size_t>(row - 1)].StartAddress,
                      r.StartAddress);
        }
        EXPECT_TRUE(
            form->ComboBox_UID->itemText(row).startsWith(QStringLiteral("%1 UID:").arg(row + 1)));
        EXPECT_EQ(r.StartAddress + 1, Responder(r.Uid).startAddress);
    }
    // The first row no longer holds the first UID discovered, which shows the sort moved rows.
    EXPECT_NE(rdm.RdmUidList.rows[0].Uid, 0x7FF000010001u) << "the order changed";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(RdmEndToEnd, ThePortChoiceFiltersTheTables) {
    form->ComboBox_Port->setCurrentIndex(1); // "B"
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    // Each node answers AtcNone and AtcFlush alike, at once.
    ASSERT_TRUE(WaitForLog(QStringLiteral("OpTodData:"), 4));
    QTest::qWait(30);
    // Port A's tables are now filtered out, and both answers of each node merge into twelve rows.
    ASSERT_EQ(form->ComboBox_UID->count(), 12);
    EXPECT_EQ(form->rdm().RdmUidList.rows[0].Uid, 0x7FF000010101u);
    // Rows carry port B's universe, 1.
    EXPECT_EQ(form->rdm().RdmUidList.rows[0].PortAddress, 1);
}

} // namespace
