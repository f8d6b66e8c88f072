// The RDM page's discovery: ArtTodControl and ArtTodRequest out, ArtTodData in, and the
// responder list they fill.

#include "rdm/RdmPage.h"

#include "rdm/ArtTod.h"
#include "rdm/PatchListFile.h"
#include "rdm/TodDataCheck.h"
#include "ui/NumericBox.h"
#include "ui/PageHost.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

QString RdmPage::SendHost() const {
    return sendToBox_->currentText();
}

// Each universe box is read in turn and masked to 15 bits, so 0x8005 becomes 5. An ArtTodControl
// is sent for each value at once. The first unreadable box shows an error and stops the loop, but
// the universes already sent are still tracked. If the first box fails, count is 0, so nothing is
// timed.
void RdmPage::SpeedButton2Click() {
    host_.Log(QStringLiteral("Search for device Discover..."));
    std::array<std::uint16_t, 4> asked{};
    std::size_t count = 0;
    for (QLineEdit* box : universeBoxes_) {
        const std::optional<std::int32_t> value = numericbox::ReadNumber(box->text());
        if (!value) {
            host_.ShowError(numericbox::ConversionErrorText(box->text()));
            break;
        }
        asked[count] = static_cast<std::uint16_t>(*value & 0x7FFF);
        SendTodControl(asked[count++]);
    }
    if (count == 0)
        return;
    const auto now = clock();
    // Only the universes actually sent are handed to discovery_. The start time is kept so that
    // TodAnswerTimeout can report the elapsed seconds.
    discovery_.Started(std::span(asked).first(count), now);
    discoveryStarted_ = now;
    host_.Log(QStringLiteral("RDM discovery: the nodes are given %1 s to find their responders")
                  .arg(rdm::TodDiscovery::kDiscoveryTime.count() / 1000));
    todTimer_.start(kProgressMs);
}

// A node adds its IP at most once, on its first output port that carries this port-address. Nodes
// with an all-zero IP are skipped, and the same IP from two entries is listed once.
QStringList RdmPage::NodesOfUniverse(std::uint16_t portAddress) const {
    QStringList hosts;
    for (int i = 0; i < nodes_.NodeCount(); ++i) {
        const artnet::NodeEntry& node = nodes_[i];
        for (std::size_t p = 0; p < 4; ++p) {
            if (node.output[p] && node.universe[p] == portAddress && node.ip != artnet::Ipv4{}) {
                const QString ip = QString::fromStdString(artnet::IpText(node.ip));
                if (!hosts.contains(ip))
                    hosts << ip;
                break;
            }
        }
    }
    return hosts;
}

// When no known node outputs the universe, the request goes to the send-to host from the box
// instead.
QStringList RdmPage::TodHosts(std::uint16_t portAddress) const {
    const QStringList nodes = NodesOfUniverse(portAddress);
    return nodes.isEmpty() ? QStringList{SendHost()} : nodes;
}

// retry is taken before Due is called: once the discovery time is over, the requests now due are
// resends and are logged as such. When nothing is left to wait for, incomplete tables are reported
// and the timer is not started again, which ends the polling.
void RdmPage::TodAnswerTimeout() {
    const auto now = clock();
    const bool retry = !discovery_.Discovering();
    const std::vector<std::uint16_t> due = discovery_.Due(now);
    for (std::uint16_t portAddress : due) {
        const QStringList hosts = TodHosts(portAddress);
        for (const QString& host : hosts)
            host_.SendArtNetPacket(host, rdm::BuildTodRequest(host_.Tx(), portAddress));
        host_.Log((retry ? QStringLiteral("No table of universe %1 yet: ArtTodRequest sent again "
                                          "to ")
                         : QStringLiteral("Universe %1: ArtTodRequest sent to "))
                      .arg(portAddress) +
                  hosts.join(QStringLiteral(", ")));
    }
    for (std::uint16_t portAddress : discovery_.TakeMissing())
        host_.Log(
            QStringLiteral("No node sent a table of responders for universe %1").arg(portAddress));
    if (!discovery_.Waiting()) {
        for (const rdm::TodAssembly::Incomplete& t : tables_.TakeIncomplete())
            host_.Log(QStringLiteral("Table of responders of universe %1 from %2 incomplete: %3 "
                                     "of %4 UIDs received")
                          .arg(t.key.portAddress)
                          .arg(QString::fromStdString(t.key.node))
                          .arg(t.received)
                          .arg(t.total));
        return;
    }
    // Progress is logged only on ticks that sent no request, and only when the whole-second count
    // has changed, so each second appears once.
    if (discovery_.Discovering() && due.empty()) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::seconds>(now - discoveryStarted_).count();
        if (elapsed > 0 && elapsed != progressShown_)
            host_.Log(QStringLiteral("RDM discovery: %1 s of %2")
                          .arg(elapsed)
                          .arg(rdm::TodDiscovery::kDiscoveryTime.count() / 1000));
        progressShown_ = elapsed;
    }
    // Rounding up keeps the timer from firing before DueAt. The clamp keeps the wait between 1 ms
    // and kProgressMs, so the timer never starts at zero and the progress lines keep coming.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(discovery_.DueAt() - now);
    todTimer_.start(
        std::clamp(left, std::chrono::milliseconds(1), std::chrono::milliseconds(kProgressMs)));
}

// The port combo index is clamped to 0..3 to pick a universe box. An unreadable box yields
// port-address 0.
std::uint16_t RdmPage::SelectedPortAddress() const {
    const int port = std::clamp(c_.ComboBox_Port->currentIndex(), 0, 3);
    const std::optional<std::int32_t> value =
        numericbox::ReadNumber(universeBoxes_[static_cast<std::size_t>(port)]->text());
    return static_cast<std::uint16_t>(value.value_or(0) & 0x7FFF);
}

void RdmPage::SendTodControl(std::uint16_t portAddress) {
    // AtcNone, which NOVAGATE nodes answer at once with their table, to every node.
    host_.SendArtNetPacket(SendHost(), rdm::BuildTodControl(host_.Tx(), portAddress));
    // AtcFlush to the nodes of the universe: a standard node discovers its responders again,
    // so fixtures plugged in since its last discovery are found.
    for (const QString& host : TodHosts(portAddress))
        host_.SendArtNetPacket(host, rdm::BuildTodControl(host_.Tx(), portAddress, rdm::kAtcFlush));
}

// A table that fails its check changes nothing. Any valid table, of any universe, counts as an
// answer for discovery_. It counts as one with responders only when it is not a TodNak and reports
// at least one UID.
void RdmPage::HandleTodData(std::span<const std::uint8_t> datagram, const QString& fromIp) {
    if (const rdm::TodFault fault = rdm::CheckTodData(datagram); fault != rdm::TodFault::None) {
        host_.LogIgnored(fromIp, QString::fromLatin1(rdm::TodFaultText(fault)));
        return;
    }
    const rdm::TodData tod = rdm::ParseTodData(datagram);
    discovery_.Answered(tod.portAddress,
                        tod.commandResponse != rdm::kTodNak && tod.uidTotal + tod.uidCount > 0);
    // Matched by port-address: nodes that reply per bind say Port 1 for every port.
    if (tod.portAddress != SelectedPortAddress())
        return;
    // Only a table of the swept universe restarts (or, a TodNak, ends) the sweep.
    sweeps.DeviceInfoSweep.rounds = tod.commandResponse == 0 ? 2 : 0;
    // fullReported_ is cleared once the list has room again, so a later overflow is logged once
    // more.
    if (!RdmUidList.Full()) // emptied or reloaded since the last report
        fullReported_ = false;

    // New entries leave the technician's choice where it is (an empty list selects the first).
    for (std::size_t i = 0; i < tod.uidsPresent; ++i) {
        const std::uint64_t uid = tod.uids[i];
        // A known UID is never listed twice. Its node is updated only when it is reported on the
        // port-address it was listed with.
        if (const int known = RdmUidList.Find(uid); known >= 0) {
            // The row keeps its port-address; its node is the last one to report it there.
            if (RdmUidList.rows[static_cast<std::size_t>(known)].PortAddress == tod.portAddress)
                nodeOfUid_[uid] = fromIp;
            continue;
        }
        // Append returns a negative row when the list is full. No node is recorded for that UID.
        const int row = RdmUidList.Append(uid, tod.portAddress);
        if (row >= 0)
            nodeOfUid_[uid] = fromIp;
        if (row < 0) {
            if (!fullReported_)
                host_.Log(QStringLiteral("RDM responder list full (%1 rows): UID %2 and further "
                                         "new responders are not listed")
                              .arg(rdm::UidTable::kCapacity)
                              .arg(QString::fromStdString(rdm::UidHex(uid))));
            fullReported_ = true;
            continue;
        }
        // The item is appended at the end of the combo box. This keeps the combo index equal to
        // the list row, which SelectedRow and the row-based commands rely on.
        c_.ComboBox_UID->addItem(QString::fromStdString(
            rdm::UidLabel(static_cast<std::size_t>(row), RdmUidList.rows[row])));
    }

    host_.Log(QStringLiteral("Receive from IP") + fromIp + QStringLiteral(" Universe:") +
              QString::number(tod.portAddress) + QStringLiteral(" OpTodData:") +
              QString::number(tod.uidCount));

    // A TodNak has no UIDs to assemble, so it goes no further.
    if (tod.commandResponse == rdm::kTodNak)
        return;
    // Blocks are assembled per node IP, bind index and port-address, so tables from two nodes on
    // one universe never mix.
    const rdm::TodAssembly::Result table =
        tables_.Add({fromIp.toStdString(), tod.bindIndex, tod.portAddress}, tod);
    // An empty table is no proof: a node still discovering sends one (and is asked again).
    if (table.complete && !table.uids.empty()) {
        // Only a complete, non-empty table may remove rows, and only the rows that this node
        // reported.
        KeepOnly(fromIp, tod.portAddress, table.uids);
    } else if (table.missingBlock) {
        // The request for the missing block goes only to the node whose table lacks it.
        host_.SendArtNetPacket(fromIp, rdm::BuildTodRequest(host_.Tx(), tod.portAddress));
        host_.Log(QStringLiteral("Table of universe %1 from %2 lacks a block: ArtTodRequest sent")
                      .arg(tod.portAddress)
                      .arg(fromIp));
    }
}

// Removes the rows of this port-address whose last reporting node is this node and whose UID is
// absent from its complete table. Rows from a loaded list have no node entry, so they are kept.
void RdmPage::KeepOnly(const QString& node, std::uint16_t portAddress,
                       const std::vector<std::uint64_t>& uids) {
    bool removed = false;
    // Rows are walked from last to first, so removing one does not shift the rows still to be
    // visited. The combo item and the list row are removed at the same index, so the two stay
    // aligned.
    for (std::size_t row = RdmUidList.count; row-- > 0;) {
        const rdm::UidRow& r = RdmUidList.rows[row];
        const auto of = nodeOfUid_.find(r.Uid);
        if (r.PortAddress != portAddress || of == nodeOfUid_.end() || of->second != node ||
            std::find(uids.begin(), uids.end(), r.Uid) != uids.end())
            continue;
        host_.Log(QStringLiteral("UID %1 is no longer in the table of %2: removed from the list")
                      .arg(QString::fromStdString(rdm::UidHex(r.Uid)), node));
        // The page's shown state is dropped so its fields no longer refer to the removed
        // responder.
        if (shown.uid == r.Uid)
            shown = Shown{};
        nodeOfUid_.erase(of);
        c_.ComboBox_UID->removeItem(static_cast<int>(row));
        RdmUidList.Remove(row);
        removed = true;
    }
    // Labels carry row numbers. After rows 0..4 lose row 2, old rows 3 and 4 are relabelled as 2
    // and 3.
    if (removed)
        for (int i = 0; i < c_.ComboBox_UID->count(); ++i)
            UpdateUidLabel(i);
}

// Rows outside the combo box or the table's capacity are not relabelled. The current index is set
// back to what it was before the text change.
void RdmPage::UpdateUidLabel(int row) {
    QComboBox* box = c_.ComboBox_UID;
    const int selected = box->currentIndex();
    if (row >= 0 && row < box->count() && static_cast<std::size_t>(row) < RdmUidList.kCapacity)
        box->setItemText(row, QString::fromStdString(rdm::UidLabel(static_cast<std::size_t>(row),
                                                                   RdmUidList.rows[row])));
    box->setCurrentIndex(selected);
}

// Only the first n rows, as many as the combo box lists, are sorted. The selection is then
// restored by UID because the selected responder has usually moved.
void RdmPage::SortUidListByAddress() {
    const int selected = SelectedRow();
    const std::uint64_t selectedUid = selected >= 0 ? RdmUidList.rows[selected].Uid : 0;
    const int n = c_.ComboBox_UID->count();
    RdmUidList.SortByStartAddress(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        UpdateUidLabel(i);
    if (selected >= 0)
        SelectUid(selectedUid);
}

// Returns -1 when nothing is selected or the combo index lies past the list's count.
int RdmPage::SelectedRow() const {
    const int index = c_.ComboBox_UID->currentIndex();
    return index >= 0 && static_cast<std::size_t>(index) < RdmUidList.count ? index : -1;
}

void RdmPage::SelectUid(std::uint64_t uid) {
    const int row = RdmUidList.Find(uid);
    if (row >= 0 && row < c_.ComboBox_UID->count())
        c_.ComboBox_UID->setCurrentIndex(row);
}

// The pacers are cancelled first, so none of them goes on to send to a row that no longer exists.
// Then the combo box, the list, the node map, the table assembly and the shown state are all
// emptied.
void RdmPage::ClearUidList() {
    pagePacer.Cancel();
    patchPacer.Cancel();
    c_.ComboBox_UID->clear();
    RdmUidList.Clear();
    nodeOfUid_.clear();
    tables_.Clear();
    shown = Shown{};
}

// At most kCapacity rows are taken. A start address is kept as given when it is below 512, so 511
// is kept and 512 or more means none. No node is recorded for these rows, so RdmHosts falls back
// to the nodes of their universe. The previous selection is restored only if its UID is still
// listed.
void RdmPage::TakeLoadedList(std::span<const patch::PatchRow> rows) {
    const int selected = SelectedRow();
    const std::uint64_t selectedUid =
        selected >= 0 ? RdmUidList.rows[static_cast<std::size_t>(selected)].Uid : 0;
    c_.ComboBox_UID->clear();
    const std::size_t count = std::min(rows.size(), rdm::UidTable::kCapacity);
    for (std::size_t i = 0; i < count; ++i) {
        const patch::PatchRow& in = rows[i];
        rdm::UidRow& row = RdmUidList.rows[i];
        row.Uid = in.uid;
        row.HasStartAddress = in.startAddress < 512;
        row.StartAddress = row.HasStartAddress ? in.startAddress : std::uint16_t{0};
        row.Footprint = in.footprint;
        row.PortAddress = in.portAddress;
        c_.ComboBox_UID->addItem(QString::number(i + 1) + QStringLiteral(" UID:") +
                                 QString::fromStdString(rdm::UidShortHex(in.uid)));
    }
    RdmUidList.count = count;
    if (selected >= 0)
        SelectUid(selectedUid);
}

// An out-of-range row gives an empty list, and SendCommand then logs that no node is known. A UID
// that a table reported goes only to the last node that reported it.
QStringList RdmPage::RdmHosts(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= RdmUidList.count)
        return {};
    const rdm::UidRow& target = RdmUidList.rows[static_cast<std::size_t>(row)];
    if (const auto found = nodeOfUid_.find(target.Uid); found != nodeOfUid_.end())
        return {found->second};
    // A UID from a loaded list: the nodes that output its universe, one of which has it.
    return NodesOfUniverse(target.PortAddress);
}
