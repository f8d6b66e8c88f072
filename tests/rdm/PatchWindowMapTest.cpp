// The patch window's map as painted (pixel colours of the grabbed paint box), and the mouse
// on it: selecting, dragging within the universe, storing the address.

#include "PatchWindowFixture.h"

#include <QScrollBar>

namespace rdmtest {
namespace {

using PatchMap = PatchWindow;

TEST_F(PatchMap, LoneResponderIsLimeWithABlueFirstCell) {
    Open({{0x12AB000000C5, 0, 4}});
    const QImage map = Map();
    EXPECT_EQ(form2->CellWidth, 22);
    EXPECT_EQ(form2->CellHeight, 22);
    EXPECT_EQ(CellColour(map, 0), kBlue);
    for (int cell : {1, 2, 3})
        EXPECT_EQ(CellColour(map, cell), kLime) << cell;
    for (int cell : {4, 32, 511})
        EXPECT_EQ(CellColour(map, cell), kWhite) << cell;
    // Each cell has a black outline on its right and bottom edge.
    EXPECT_EQ(map.pixelColor(21, 5), QColor(Qt::black));
    EXPECT_EQ(map.pixelColor(5, 21), QColor(Qt::black));
    EXPECT_EQ(map.pixelColor(22, 5), QColor(Qt::black)); // next cell's left edge
    EXPECT_EQ(form->rdm().sweeps.IdentifySweep.rounds, 2);
}

TEST_F(PatchMap, OverlapIsPurpleAndTurnsRedWhenOneOfThemIsSelected) {
    // Row 0 on cells 7..12, row 1 on cells 10..15.
    Open({{0x12AB000000C5, 7, 6}, {0x12AB000000C6, 10, 6}});
    QImage map = Map();
    EXPECT_EQ(CellColour(map, 7), kBlue);
    EXPECT_EQ(CellColour(map, 9), kLime);
    EXPECT_EQ(CellColour(map, 10), kBlue); // row 1 starts inside the overlap
    EXPECT_EQ(CellColour(map, 11), kPurple);
    EXPECT_EQ(CellColour(map, 12), kPurple);
    EXPECT_EQ(CellColour(map, 13), kLime);

    form2->ListView1->setCurrentItem(form2->ListView1->topLevelItem(1));
    map = Map();
    for (int cell : {10, 11, 12})
        EXPECT_EQ(CellColour(map, cell), kRed) << cell;
    EXPECT_EQ(CellColour(map, 13), kPurple); // the selected row alone
    EXPECT_EQ(CellColour(map, 9), kLime);
    EXPECT_EQ(form2->LabelUID->text(), QStringLiteral("UID:0x12AB000000C6"));
    EXPECT_EQ(form2->LabelAddr->text(), QStringLiteral("Address:11"));
}

TEST_F(PatchMap, FootprintZeroCoversNothing) {
    Open({{0x10, 20, 0}, {0x11, 40, 0}, {0x12, 38, 4}});
    const QImage map = Map();
    EXPECT_EQ(CellColour(map, 20), kWhite);
    EXPECT_EQ(CellColour(map, 40), kLime); // inside row 2, and no start mark of its own
}

TEST_F(PatchMap, CellsGrowWithTheWindow) {
    Open({{0x12AB000000C5, 33, 2}});
    form2->resize(TForm2::kDesignWidth + 705, TForm2::kDesignHeight + 353);
    const QImage map = Map();
    EXPECT_EQ(form2->PaintBox1->size(), QSize(713 + 705, 353 + 353));
    EXPECT_EQ(form2->CellWidth, 44);
    EXPECT_EQ(form2->CellHeight, 44);
    EXPECT_EQ(map.pixelColor(44 + 30, 44 + 30), kBlue);
    EXPECT_EQ(map.pixelColor(88 + 30, 44 + 30), kLime);
    // Shrinking below the design size keeps the last cell size.
    form2->resize(600, 400);
    Map();
    EXPECT_EQ(form2->CellWidth, 44);
}

TEST_F(PatchMap, DragStaysInsideTheUniverseAndMouseUpStoresTheAddressWithoutSending) {
    Open({{0x12AB000000C5, 0, 4}});
    Sent();
    form->Message->clear();
    Press(0);
    EXPECT_EQ(form2->SelectedRow(), 0);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("RDM Start Address:1")});

    DragTo(510); // 510 + 4 > 512
    EXPECT_EQ(form2->DragAddress, 0);
    EXPECT_EQ(form2->LabelAddr->text(), QStringLiteral("Address:1"));
    DragTo(508);
    EXPECT_EQ(form2->DragAddress, 508);
    EXPECT_EQ(form2->LabelAddr->text(), QStringLiteral("Address:509"));
    EXPECT_EQ(Row(0).StartAddress, 0); // not stored before the button is released
    const QImage map = Map();
    EXPECT_EQ(CellColour(map, 508), kBlue);
    EXPECT_EQ(CellColour(map, 511), kPurple);
    EXPECT_EQ(CellColour(map, 0), kWhite);

    Release(508);
    EXPECT_EQ(Row(0).StartAddress, 508);
    EXPECT_EQ(ListRow(0), (QStringList{"No.1", "1", "4"})); // until the list is rebuilt
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PatchMap, DragRepaintsOnlyWhenTheCellChanges) {
    Open({{0x12AB000000C5, 0, 4}});
    Press(0);
    DragTo(40);
    form->rdm().sweeps.IdentifySweep.rounds = 0; // each paint sets it to 2
    Mouse(QEvent::MouseMove, CellCentre(40) + QPoint(3, 3), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form->rdm().sweeps.IdentifySweep.rounds, 0);
    DragTo(41);
    EXPECT_EQ(form->rdm().sweeps.IdentifySweep.rounds, 2);
    // Without the left button held nothing moves.
    Mouse(QEvent::MouseMove, CellCentre(60), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(form2->DragAddress, 41);
}

TEST_F(PatchMap, PointerOffTheCellsLeavesTheDragWhereItWas) {
    Open({{0x12AB000000C5, 0, 4}});
    Press(0);
    DragTo(100);
    for (QPoint outside : {QPoint(-5, 30), QPoint(30, -5), QPoint(32 * 22 + 2, 30)})
        Mouse(QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form2->DragAddress, 100);
}

TEST_F(PatchMap, MouseDownSelectsTheFirstRowReachingTheClickedChannel) {
    // Sorted on opening: rows 0 (start 5), 1 (start 8), 2 (start 30).
    Open({{0x30, 30, 2}, {0x05, 5, 3}, {0x08, 8, 4}});
    Press(4, Qt::RightButton); // the empty cell before row 0: channel 5
    EXPECT_EQ(form2->SelectedRow(), 0);
    EXPECT_EQ(form2->DragAddress, 5);
    Press(7); // channel 8: rows 0 and 1 both reach it
    EXPECT_EQ(form2->SelectedRow(), 0);
    Press(9);
    EXPECT_EQ(form2->SelectedRow(), 1);
    EXPECT_EQ(form2->LabelUID->text(), QStringLiteral("UID:0x08"));
    Press(20); // nothing there: the selection stays
    EXPECT_EQ(form2->SelectedRow(), 1);
    EXPECT_EQ(Log().last(), QStringLiteral("RDM Start Address:21"));
}

TEST_F(PatchMap, ResponderAt505ShowsChannels501To512OnTheFaders) {
    form->dmx().DmxOutputFrame[511] = 200;
    Open({{0x12AB000000C5, 505, 4}});
    form2->ListView1->setCurrentItem(form2->ListView1->topLevelItem(0));
    EXPECT_EQ(form2->ScrollBarDMX->value(), 500);
    EXPECT_EQ(form2->PatchFaderWindowStart, 500);
    EXPECT_EQ(form2->Label_C[0]->text(), QStringLiteral("501"));
    EXPECT_EQ(form2->Label_C[11]->text(), QStringLiteral("512"));
    EXPECT_EQ(form2->ScrollBar[11]->value(), 55);
    EXPECT_EQ(form2->Label_D[11]->text(), QStringLiteral("200"));
}

TEST_F(PatchMap, OpeningRebuildsTheSortedListWithNothingSelected) {
    Open({{0x100, 99, 1}, {0x1, 0, 16}, {0x50, 49, 8}});
    EXPECT_TRUE(form2->isVisible());
    EXPECT_EQ(ListRow(0), (QStringList{"No.1", "1", "16"}));
    EXPECT_EQ(ListRow(1), (QStringList{"No.2", "50", "8"}));
    EXPECT_EQ(ListRow(2), (QStringList{"No.3", "100", "1"}));
    form2->ListView1->setCurrentItem(form2->ListView1->topLevelItem(2));
    rdm().OpenPatchWindow();
    EXPECT_EQ(form2->ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(form2->SelectedRow(), -1);
}

} // namespace
} // namespace rdmtest
