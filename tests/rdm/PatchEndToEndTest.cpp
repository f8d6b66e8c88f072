// The patch window against the simulator on loopback: two nodes with four responders behind
// port A each, found and read by the RDM page, then dragged, written and identified.

#include "app/PatchWindowLinks.h"
#include "app/TForm1.h"
#include "artnet/UdpEndpoint.h"
#include "rdm/RdmNetworkFixture.h"
#include "rdm/RdmPage.h"
#include "rdm/TForm2.h"
#include "sim/NodeSimulator.h"
#include "sim/RdmNodeBus.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

class PatchEndToEnd : public RdmNetworkFixture {
protected:
    void SetUp() override {
        StartNetwork({4, 1});
        if (HasFatalFailure())
            return;
        patch = std::make_unique<TForm2>(LinkPatchWindow(*form));
        form->SetForm2(patch.get());
        patch->errorDisplay = [this](const QString& m) { errors << m; };
    }

    void TearDown() override {
        if (form)
            form->SetForm2(nullptr);
        patch.reset();
    }

    sim::RdmResponder& ResponderOfRow(int row) {
        return Responder(form->rdm().RdmUidList.rows[static_cast<std::size_t>(row)].Uid);
    }

    // Find on port A, then the DEVICE_INFO sweep over the RDM page's ticks.
    void DiscoverAndSweep() {
        QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return LogCount(QStringLiteral("OpTodData:")) >= 2; }));
        QTest::qWait(30);
        ASSERT_EQ(form->ComboBox_UID->count(), 8);
        RunRdmTicks([&] { return form->rdm().sweeps.DeviceInfoSweep.rounds != 0; });
        for (int row = 0; row < 8; ++row)
            ASSERT_NE(form->rdm().RdmUidList.rows[static_cast<std::size_t>(row)].Footprint, 0);
    }

    // Ticks of the RDM page while `running` holds, each followed by time for the answers.
    void RunRdmTicks(const std::function<bool()>& running) {
        form->PageControl1->setCurrentWidget(form->TabSheet2);
        for (int ticks = 0; running() && ticks < 500; ++ticks) {
            form->OnTick();
            QTest::qWait(5);
        }
        ASSERT_FALSE(running());
    }

    QPoint CellCentre(int cell) const {
        return {(cell % 32) * patch->CellWidth + patch->CellWidth / 2,
                (cell / 32) * patch->CellHeight + patch->CellHeight / 2};
    }
    void Mouse(QEvent::Type type, int cell, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF at(CellCentre(cell));
        QMouseEvent event(type, at, patch->PaintBox1->mapToGlobal(at), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(patch->PaintBox1, &event);
    }
    void ClickListRow(int row) {
        QTreeWidget* list = patch->ListView1;
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    std::unique_ptr<TForm2> patch;
};

TEST_F(PatchEndToEnd, DraggedAddressesAreWrittenAndOnlyTheSelectedResponderIdentifies) {
    DiscoverAndSweep();
    QTest::mouseClick(form->ImageB, Qt::LeftButton);
    ASSERT_TRUE(patch->isVisible());
    ASSERT_EQ(patch->ListView1->topLevelItemCount(), 8);
    QApplication::processEvents();

    // Row r to channel index 40 r: the first by pressing on its own first cell, the others
    // picked in the list.
    const int first = form->rdm().RdmUidList.rows[0].StartAddress;
    Mouse(QEvent::MouseButtonPress, first, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(patch->SelectedRow(), 0);
    for (int row = 0; row < 8; ++row) {
        if (row > 0)
            ClickListRow(row);
        ASSERT_EQ(patch->SelectedRow(), row);
        Mouse(QEvent::MouseMove, 40 * row, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, 40 * row, Qt::LeftButton, Qt::NoButton);
    }
    std::vector<std::uint64_t> uids;
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(form->rdm().RdmUidList.rows[static_cast<std::size_t>(row)].StartAddress,
                  40 * row);
        uids.push_back(form->rdm().RdmUidList.rows[static_cast<std::size_t>(row)].Uid);
    }

    QTest::mouseClick(patch->SpeedButton6, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (int row = 0; row < 8; ++row)
            if (Responder(uids[static_cast<std::size_t>(row)]).startAddress != 40 * row + 1)
                return false;
        return true;
    }));
    for (std::uint64_t uid : uids)
        EXPECT_EQ(Responder(uid).sets.at(0x00F0), 1u);
    EXPECT_EQ(patch->SelectedRow(), -1); // rebuilt after writing

    // Every responder identifying; the sweep after a paint with row 5 selected leaves only it.
    for (std::uint64_t uid : uids)
        Responder(uid).identify = true;
    ClickListRow(5);
    ASSERT_EQ(form->rdm().sweeps.IdentifySweep.rounds, 2);
    RunRdmTicks([&] { return form->rdm().sweeps.IdentifySweep.rounds != 0; });
    QTest::qWait(30);
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(ResponderOfRow(row).identify, row == 5) << row;

    QTest::mouseClick(patch->SpeedButton7, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ResponderOfRow(5).identify; }));
    for (int row = 0; row < 8; ++row)
        EXPECT_FALSE(ResponderOfRow(row).identify) << row;
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
