// The patch window's list of responders, the patch list files and the writing of the start
// addresses to the responders.

#include "rdm/TForm2.h"

#include "rdm/PatchListFile.h"
#include "rdm/RdmPage.h"
#include "rdm/RdmUidList.h"

#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

std::filesystem::path ToPath(const QString& name) {
#ifdef _WIN32
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

} // namespace

// --- the list -----------------------------------------------------------------------------

int TForm2::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return -1;
    return ListView1->indexOfTopLevelItem(selected.constFirst());
}

int TForm2::RowCount() const {
    const auto& table = links_.rdm.RdmUidList;
    return static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(ListView1->topLevelItemCount()), table.kCapacity));
}

rdm::UidRow& TForm2::Row(int i) {
    return links_.rdm.RdmUidList.rows[static_cast<std::size_t>(i)];
}

std::vector<patch::Placement> TForm2::Placements() {
    std::vector<patch::Placement> rows(static_cast<std::size_t>(RowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const rdm::UidRow& row = Row(static_cast<int>(i));
        rows[i] = {row.StartAddress, row.Footprint};
    }
    return rows;
}

void TForm2::AddPatchRow(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= rdm::UidTable::kCapacity)
        return;
    const rdm::UidRow& row = Row(i);
    auto* item = new QTreeWidgetItem({QStringLiteral("No.") + QString::number(i + 1),
                                      QString::number(row.StartAddress + 1),
                                      QString::number(row.Footprint)});
    ListView1->addTopLevelItem(item);
}

void TForm2::SelectRow(int i) {
    if (QTreeWidgetItem* item = ListView1->topLevelItem(i)) {
        ListView1->setCurrentItem(item);
        item->setSelected(true);
    }
}

void TForm2::ListView1Click() {
    ListView1Change();
}

void TForm2::ListView1Change() {
    const int selected = SelectedRow();
    if (selected >= 0 && selected < RowCount())
        DragAddress = Row(selected).StartAddress;
    RepaintMap();
}

void TForm2::ShowSelectedUid() {
    const int selected = SelectedRow();
    if (selected < 0 || selected >= RowCount()) {
        LabelUID->setText(kNoUid);
        return;
    }
    const rdm::UidRow& row = Row(selected);
    LabelUID->setText(QStringLiteral("UID:") + QString::fromStdString(rdm::UidShortHex(row.Uid)));
    ScrollBarDMX->setValue(row.StartAddress); // the bar keeps it within 0..500
    ScrollBarDMXChange();
}

// --- patch list files ---------------------------------------------------------------------

void TForm2::SpeedButton4Click() {
    const QString name = chooseFile ? chooseFile(true) : QString();
    if (name.isEmpty())
        return;
    std::vector<patch::PatchRow> rows(static_cast<std::size_t>(RowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const rdm::UidRow& row = Row(static_cast<int>(i));
        // A responder without a start address is stored with 0xFFFF, as E1.20 reports it.
        rows[i] = {row.Uid, row.HasStartAddress ? row.StartAddress : std::uint16_t{0xFFFF},
                   row.Footprint, row.PortAddress};
    }
    const std::string error = patch::SavePatchListFile(ToPath(name), rows);
    if (!error.empty())
        ShowError(QString::fromStdString(error));
}

void TForm2::SpeedButton5Click() {
    const QString name = chooseFile ? chooseFile(false) : QString();
    if (name.isEmpty())
        return;
    // The file is checked whole before the list changes.
    const patch::PatchList list = patch::LoadPatchListFile(ToPath(name));
    if (!list.ok()) {
        ShowError(QString::fromStdString(list.error) +
                  QStringLiteral(". The list was left as it was."));
        return;
    }
    ListView1->clear();
    links_.rdm.TakeLoadedList(list.rows);
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        AddPatchRow(static_cast<int>(i));
    ListView1->clearSelection();
    RepaintMap();
}

// --- writing to the responders ------------------------------------------------------------

void TForm2::SpeedButton6Click() {
    // Paced from a timer. Each request goes to the UID a row held when Write was pressed,
    // with the address the map showed then (an answer arriving meanwhile does not change
    // it). Rows whose start address was never reported, or that have none, are left alone,
    // and the list's selection stays, so the identify sweep keeps to the responder chosen.
    RdmPage& rdm = links_.rdm;
    std::vector<RdmPacer::Step> steps;
    for (int i = 0; i < RowCount(); ++i) {
        const rdm::UidRow& row = Row(i);
        if (!row.HasStartAddress)
            continue;
        const std::uint64_t uid = row.Uid;
        const int address = row.StartAddress + 1;
        steps.push_back([&rdm, uid, address] {
            rdm.SendWatched(uid, [&rdm, address](int r) { rdm.RdmSetStartAddress(r, address); });
            return true;
        });
    }
    rdm.patchPacer.Start(std::move(steps), [&rdm] { rdm.SpeedButton20Click(); });
}

void TForm2::SpeedButton7Click() {
    // A sweep still running would tell the selected responder to identify again.
    links_.rdm.sweeps.IdentifySweep.rounds = 0;
    links_.rdm.sweeps.IdentifySweep.index = 0;
    RdmPage& rdm = links_.rdm;
    std::vector<RdmPacer::Step> steps;
    for (int i = 0; i < RowCount(); ++i) {
        const std::uint64_t uid = Row(i).Uid;
        steps.push_back([&rdm, uid] {
            rdm.SendWatched(uid, [&rdm](int r) { rdm.RdmSetIdentify(r, 0); });
            return true;
        });
    }
    rdm.patchPacer.Start(std::move(steps), [this] { SendFrame(); });
}
