// Writes reach only the responder chosen: the real window against two simulated nodes with six
// responders each, while the tick runs both sweeps and the patch map keeps repainting.

#include "app/PatchWindowLinks.h"
#include "app/TForm1.h"
#include "rdm/RdmNetworkFixture.h"
#include "rdm/RdmPage.h"
#include "rdm/TForm2.h"
#include "sim/NodeSimulator.h"
#include "sim/RdmNodeBus.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// SetUp gives this responder's current personality a zero footprint, and the first test checks
// that no start address is ever set on it.
constexpr std::uint64_t kNoFootprint = 0x7FF000010004; // node 1, responder 4

// A responder's three writable settings, compared as one value so a single equality check covers
// start address, personality and label.
struct Settings {
    std::uint16_t start;
    std::uint8_t personality;
    std::string label;
    bool operator==(const Settings&) const = default;
};

class RdmWriteTarget : public RdmNetworkFixture {
protected:
    void SetUp() override {
        // The tests below wait for 12 UIDs, six from each of the two simulated nodes; a fatal
        // failure here leaves the window and patch form unset.
        StartNetwork({6, 1});
        if (HasFatalFailure())
            return;
        form->rdm().pagePacer.gapMs = 10;
        form->rdm().patchPacer.gapMs = 10;
        // Its current personality uses no channel: DEVICE_INFO reports start address 0xFFFF.
        Responder(kNoFootprint).personalities[1].footprint = 0;
        // The patch window is linked to the form and registered with it, and its error messages
        // are collected so each test can end by expecting none.
        patch = std::make_unique<TForm2>(LinkPatchWindow(*form));
        form->SetForm2(patch.get());
        patch->errorDisplay = [this](const QString& m) { errors << m; };
    }

    void TearDown() override {
        if (form) {
            // The timer is stopped and the form unlinked from the patch window before the window
            // is freed, so no tick or call reaches a deleted TForm2.
            form->DestroyTimer();
            form->SetForm2(nullptr);
        }
        patch.reset();
    }

    // Reads every responder on every port of every node straight from the simulator, keyed by UID,
    // so writes are judged by what the responders hold and not by what the tool shows.
    std::map<std::uint64_t, Settings> Snapshot() {
        std::map<std::uint64_t, Settings> all;
        for (int k = 0; k < simulator->NodeCount(); ++k)
            for (const auto& port : simulator->node(k).Extension<sim::RdmNodeBus>().ports)
                for (const sim::RdmResponder& r : port)
                    all[r.uid] = {r.startAddress, r.personality, r.deviceLabel};
        return all;
    }

    // Every responder but `changed` as it was.
    void ExpectOnlyChanged(const std::map<std::uint64_t, Settings>& before, std::uint64_t changed) {
        const auto now = Snapshot();
        ASSERT_EQ(now.size(), before.size());
        for (const auto& [uid, settings] : before)
            if (uid != changed) {
                EXPECT_TRUE(now.at(uid) == settings) << std::hex << uid;
            }
    }

    // Index of a UID in the tool's UID list; the tests use it both as the UID combo box index and
    // as the patch list row.
    int RowOf(std::uint64_t uid) { return form->rdm().RdmUidList.Find(uid); }

    void DragSelectedTo(int cell) {
        // The map has 32 cells per row and the point is the centre of the cell, so cell 400 is
        // column 16, row 12.
        const QPointF at((cell % 32) * patch->CellWidth + patch->CellWidth / 2,
                         (cell / 32) * patch->CellHeight + patch->CellHeight / 2);
        // Only a move with the left button held and a release are sent; the drag acts on the
        // responder already selected in the list, with no press on the map.
        QMouseEvent move(QEvent::MouseMove, at, patch->PaintBox1->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(patch->PaintBox1, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, at, patch->PaintBox1->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(patch->PaintBox1, &release);
    }

    std::unique_ptr<TForm2> patch;
};

TEST_F(RdmWriteTarget, WritesReachOnlyTheChosenResponderWhileBothSweepsRun) {
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ComboBox_UID->count() == 12; }, 3000));
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    ASSERT_TRUE(form->CreateTimer());
    // Rounds back at 0 means the first DEVICE_INFO sweep has finished before the patch window
    // opens.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->rdm().sweeps.DeviceInfoSweep.rounds == 0; }, 10000));

    // The patch window open with a responder selected, its map repainted all the time (each
    // paint restarts the identify sweep), and the DEVICE_INFO sweep started again.
    QTest::mouseClick(form->ImageB, Qt::LeftButton);
    ASSERT_TRUE(patch->isVisible());
    patch->ListView1->setCurrentItem(patch->ListView1->topLevelItem(RowOf(0x7FF000010002)));
    QTimer repaint;
    // Each repaint restarts the identify sweep, so with a 25 ms timer that sweep keeps running
    // through every write below.
    QObject::connect(&repaint, &QTimer::timeout, [&] { patch->PaintBox1->repaint(); });
    repaint.start(25);
    // Setting rounds back to 2 starts the DEVICE_INFO sweep again, so it runs alongside the
    // writes.
    form->rdm().sweeps.DeviceInfoSweep.rounds = 2;
    std::map<std::uint64_t, Settings> before = Snapshot();

    // The RDM page: read one responder, change all three settings, write.
    const std::uint64_t picked = 0x7FF000020003;
    const int entry = RowOf(picked);
    form->ComboBox_UID->setCurrentIndex(entry);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the page
    // read the chosen responder.
    emit form->ComboBox_UID->activated(entry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ComboBox_personality->count() == 3; }, 3000));
    form->Edit_address->selectAll();
    QTest::keyClicks(form->Edit_address, QStringLiteral("300"));
    // Index 2 is personality 3, which is why the wanted settings hold 3.
    form->ComboBox_personality->setCurrentIndex(2);
    emit form->ComboBox_personality->activated(2);
    form->Edit_DeviceName->selectAll();
    QTest::keyClicks(form->Edit_DeviceName, QStringLiteral("Wash 7"));
    QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
    const Settings wanted{300, 3, "Wash 7"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return Snapshot().at(picked) == wanted; }, 3000));
    // The tool's list keeps start addresses from 0: the 300 typed on the page shows up there as
    // 299.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->rdm().RdmUidList.rows[RowOf(picked)].StartAddress == 299; }, 3000));
    ExpectOnlyChanged(before, picked);
    // A fresh snapshot, so the drag below is checked against the state after the page's write.
    before = Snapshot();

    // The patch window: drag the selected responder to channel 401 and write.
    const std::uint64_t dragged = 0x7FF000010002;
    ASSERT_EQ(patch->SelectedRow(), RowOf(dragged));
    // Cell 400 is kept as 400 in the list and written to the responder as channel 401.
    DragSelectedTo(400);
    ASSERT_EQ(form->rdm().RdmUidList.rows[RowOf(dragged)].StartAddress, 400);
    QTest::mouseClick(patch->SpeedButton6, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Responder(dragged).startAddress == 401 && !form->rdm().patchPacer.Busy(); },
        3000));
    // A further 100 ms lets any write to a wrong responder arrive before the check.
    QTest::qWait(100);
    ExpectOnlyChanged(before, dragged);
    EXPECT_EQ(Responder(kNoFootprint).sets.count(0x00F0), 0u)
        << "no start address is written to a responder without a footprint";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Against a responder that NACKs one description and never answers another, and whose label
// is not UTF-8: the personality written is the one chosen, the label is not written back.
TEST_F(RdmWriteTarget, LostDescriptionsAndAForeignLabel) {
    const std::uint64_t uid = 0x7FF000020002;
    sim::RdmResponder& r = Responder(uid);
    // Four personalities; description 2 is answered with a NACK and description 3 never, while
    // personality 1 is current.
    r.personalities = {{4, "A"}, {8, "B"}, {12, "C"}, {16, "D"}};
    r.personality = 1;
    r.nackedDescriptions = {2};
    r.unansweredDescriptions = {3};
    const std::string label("Spot\xFF");
    r.deviceLabel = label;

    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ComboBox_UID->count() == 12; }, 3000));
    const int entry = RowOf(uid);
    form->ComboBox_UID->setCurrentIndex(entry);
    emit form->ComboBox_UID->activated(entry);
    // Only personalities 1 and 4 get entries: the NACKed and the unanswered descriptions are both
    // left out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ComboBox_personality->count() == 2; }, 3000));
    QTest::qWait(100);
    EXPECT_EQ(form->ComboBox_personality->itemText(0), QStringLiteral("Mode 1(4ch)"));
    EXPECT_EQ(form->ComboBox_personality->itemText(1), QStringLiteral("Mode 4(16ch)"));
    // The byte that is not UTF-8 is shown escaped rather than decoded.
    EXPECT_EQ(form->Edit_DeviceName->text(), QStringLiteral("Spot\\xFF"));

    form->ComboBox_personality->setCurrentIndex(1);
    emit form->ComboBox_personality->activated(1);
    QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.personality == 4; }, 3000));
    QTest::qWait(100);
    // Writing only the personality leaves the label as it was, and no label SET is sent at all.
    EXPECT_EQ(r.deviceLabel, label);
    EXPECT_EQ(r.sets.count(0x0082), 0u);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return LogCount(QStringLiteral("No answer from 7FF0:00020002")) == 1; }, 2000));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
