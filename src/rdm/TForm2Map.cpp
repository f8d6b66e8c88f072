// The patch window's channel map: every responder's channels, the selected one dragged to a
// new start address.

#include "rdm/TForm2.h"

#include "rdm/RdmPage.h"
#include "rdm/RdmUidList.h"
#include "ui/PageHost.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

// --- paint box --------------------------------------------------------------------------------

PatchPaintBox::PatchPaintBox(TForm2& form, QWidget* parent) : QWidget(parent), window_(form) {}

void PatchPaintBox::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    // The painter is made on the box itself and handed to the window, which does all the drawing.
    window_.PaintBox1Paint(canvas);
}

void PatchPaintBox::mousePressEvent(QMouseEvent* event) {
    // Event positions are fractional; toPoint rounds them to the pixel grid the cell lookup uses.
    const QPoint at = event->position().toPoint();
    window_.PaintBox1MouseDown(at.x(), at.y());
}

void PatchPaintBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    window_.PaintBox1MouseMove(event->buttons(), at.x(), at.y());
}

void PatchPaintBox::mouseReleaseEvent(QMouseEvent*) {
    window_.PaintBox1MouseUp();
}

// --- the map ------------------------------------------------------------------------------

void TForm2::RepaintMap() {
    // repaint paints at once rather than queuing, so the map and address caption are current when
    // this returns.
    PaintBox1->repaint();
}

void TForm2::PaintBox1Paint(QPainter& canvas) {
    const patch::CellSize size =
        patch::FitCellSize({CellWidth, CellHeight}, PaintBox1->width(), PaintBox1->height());
    // The fitted size is stored back so the mouse handlers map pixels to cells with the size last
    // drawn.
    CellWidth = size.width;
    CellHeight = size.height;

    const int selected = SelectedRow();
    const std::vector<patch::Placement> rows = Placements();
    // A selection past the placement rows is drawn as no selection.
    patch::BuildMap(cells_, rows, selected < static_cast<int>(rows.size()) ? selected : -1,
                    DragAddress);
    if (selected >= 0)
        LabelAddr->setText(QStringLiteral("Address:") + QString::number(DragAddress + 1));

    canvas.setPen(Qt::black);
    for (int cell = 0; cell < patch::kMapCells; ++cell) {
        const patch::Rgb c = patch::ColourOf(cells_.FillOf(cell));
        canvas.setBrush(QColor(c.r, c.g, c.b));
        // The outline is part of the cell: a w × h rectangle strokes w - 1 × h - 1.
        canvas.drawRect((cell % patch::kMapColumns) * CellWidth,
                        (cell / patch::kMapColumns) * CellHeight, CellWidth - 1, CellHeight - 1);
    }

    // painting_ is true only while ShowSelectedUid runs from this paint.
    painting_ = true;
    ShowSelectedUid();
    painting_ = false;
    // Every paint sets the identify sweep's rounds back to 2; Cancel Identify sets them to 0.
    links_.rdm.sweeps.IdentifySweep.rounds = 2;
}

void TForm2::PaintBox1MouseDown(int x, int y) {
    const std::optional<std::uint16_t> cell = patch::CellAt(x, y, {CellWidth, CellHeight});
    if (!cell)
        return;
    // Cells count from 0 and channels from 1, so cell 0 is logged and looked up as channel 1.
    const int channel = *cell + 1;
    links_.host.Log(QStringLiteral("RDM Start Address:") + QString::number(channel));
    const int row = patch::FirstRowAtChannel(Placements(), channel);
    if (row >= 0)
        SelectRow(row);
}

void TForm2::PaintBox1MouseMove(Qt::MouseButtons buttons, int x, int y) {
    const int selected = SelectedRow();
    if (!(buttons & Qt::LeftButton) || selected < 0 || selected >= RowCount())
        return;
    const std::optional<std::uint16_t> cell = patch::CellAt(x, y, {CellWidth, CellHeight});
    if (!cell)
        return;
    // Only with the left button held and a row selected; the map repaints just when the pointer
    // enters a different cell, not on every move within one.
    DragAddress = patch::DragTo(*cell, Row(selected).Footprint, DragAddress);
    if (*cell != LastDragCell) {
        RepaintMap();
        LastDragCell = *cell;
    }
}

void TForm2::PaintBox1MouseUp() {
    const int selected = SelectedRow();
    // Releasing only stores the dragged address in the row; requests to the responders are sent by
    // Write.
    if (selected >= 0 && selected < RowCount())
        Row(selected).StartAddress = DragAddress;
}
