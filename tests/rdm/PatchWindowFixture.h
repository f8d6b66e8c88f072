#pragma once
// The patch window on the loopback main window of the RDM tests: responders are put into
// the table directly and the window is opened from the RDM page, shown offscreen.

#include "RdmWindowFixture.h"
#include "app/PatchWindowLinks.h"
#include "dmx/DmxPage.h"
#include "rdm/TForm2.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>

inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace rdmtest {

struct Responder {
    std::uint64_t uid;
    std::uint16_t start; // channel index
    std::uint16_t footprint;
    std::uint16_t portAddress = 1;
};

class PatchWindow : public RdmWindow {
protected:
    void SetUp() override {
        RdmWindow::SetUp();
        // The far socket at the send-to address stands in for the nodes: levels go there.
        form->dmx().SendMode = dmx::DmxSendMode::Broadcast;
        form2 = std::make_unique<TForm2>(LinkPatchWindow(*form));
        form->SetForm2(form2.get());
        form2->errorDisplay = [this](const QString& m) { errors << m; };
        form2->chooseFile = [this](bool save) {
            asked.push_back(save);
            return nextFile;
        };
    }

    void TearDown() override {
        form->SetForm2(nullptr);
        form2.reset();
    }

    // Puts the responders into the table and the drop-down list, then opens the window as the
    // RDM page does (which sorts them by start address).
    void Open(const std::vector<Responder>& responders) {
        NodeOutputting(1);
        rdm::UidTable& table = rdm().RdmUidList;
        form->ComboBox_UID->clear();
        table.count = responders.size();
        for (std::size_t i = 0; i < responders.size(); ++i) {
            table.rows[i] = {responders[i].uid, responders[i].portAddress, responders[i].footprint,
                             responders[i].start};
            table.rows[i].HasStartAddress = true;
            form->ComboBox_UID->addItem(QString::number(i + 1));
        }
        rdm().OpenPatchWindow();
        QApplication::processEvents();
    }

    rdm::UidRow& Row(int i) { return rdm().RdmUidList.rows[static_cast<std::size_t>(i)]; }

    QImage Map() const { return form2->PaintBox1->grab().toImage(); }

    QPoint CellCentre(int cell) const {
        return {(cell % 32) * form2->CellWidth + form2->CellWidth / 2,
                (cell / 32) * form2->CellHeight + form2->CellHeight / 2};
    }

    QColor CellColour(const QImage& map, int cell) const {
        return map.pixelColor(CellCentre(cell));
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* box = form2->PaintBox1;
        QMouseEvent event(type, QPointF(at), QPointF(box->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    }
    void Press(int cell, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, CellCentre(cell), button, button);
    }
    void DragTo(int cell) {
        Mouse(QEvent::MouseMove, CellCentre(cell), Qt::NoButton, Qt::LeftButton);
    }
    void Release(int cell) {
        Mouse(QEvent::MouseButtonRelease, CellCentre(cell), Qt::LeftButton, Qt::NoButton);
    }

    QStringList ListRow(int i) const {
        QStringList texts;
        if (QTreeWidgetItem* item = form2->ListView1->topLevelItem(i))
            for (int c = 0; c < item->columnCount(); ++c)
                texts << item->text(c);
        return texts;
    }

    std::unique_ptr<TForm2> form2;
    QString nextFile; // the name the file dialog "returns"; empty: cancelled
    std::vector<bool> asked;
};

inline const QColor kWhite(255, 255, 255);
inline const QColor kLime(0, 255, 0);
inline const QColor kPurple(128, 0, 128);
inline const QColor kRed(255, 0, 0);
inline const QColor kBlue(0, 0, 255);

} // namespace rdmtest
