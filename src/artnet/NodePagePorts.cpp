// The Art-Net page's ports and node states: which bind each port is written through, what a
// write changed, which boxes the node has not confirmed, and which nodes are silent.

#include "artnet/NodePage.h"

#include "ui/PageHost.h"

#include <QBrush>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QString PortName(int port) {
    return QString(QLatin1Char(static_cast<char>('A' + port)));
}

// Marks a universe box whose number its node has not reported.
const char* const kUnconfirmedProperty = "unconfirmedByNode";

} // namespace

void NodePage::MarkSilentNodes() {
    const auto now = clock();
    for (int i = 0; i < table_.NodeCount(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (!gone_[at] && now - heard_[at] >= kGoneAfter) {
            ShowGone(i, true);
            host_.Log(QStringLiteral("Node ") + FromStd(artnet::IpText(table_[i].ip)) +
                      QStringLiteral(" not heard for %1 s: shown as gone").arg(kGoneAfter.count()));
        }
    }
}

void NodePage::ShowGone(int index, bool gone) {
    gone_[static_cast<std::size_t>(index)] = gone;
    QTreeWidgetItem* item = search_.TreeView1->topLevelItem(index);
    if (!item)
        return;
    QFont font = item->font(0);
    font.setItalic(gone);
    item->setFont(0, font);
    item->setToolTip(
        0, gone ? host_.Text(QStringLiteral("NodeGone"), QStringLiteral("Not heard for 30 s: gone"))
                : QString());
    if (gone)
        item->setForeground(0, QBrush(Qt::gray));
    else
        MarkConflicts(table_[index].ip); // restores the colour it had
}

bool NodePage::Addressable(int index) {
    if (table_[index].ip != artnet::Ipv4{})
        return true;
    host_.Log(
        QStringLiteral("Node ") + FromStd(artnet::PlainMacText(table_[index].mac)) +
        QStringLiteral(" reports IP 0.0.0.0: it cannot be addressed until it has an address"));
    return false;
}

QString NodePage::KindText(const artnet::NodeEntry& entry) const {
    if (entry.style == 0)
        return host_.Text(QStringLiteral("NodeNoPorts"), QStringLiteral("no DMX ports"));
    const QStringList styles = host_.Text(QStringLiteral("NodeStyles"), QString())
                                   .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    return entry.style < styles.size() ? styles[entry.style]
                                       : QString::fromLatin1(artnet::StyleText(entry.style));
}

void NodePage::CheckWritten(int index, std::uint8_t bind) {
    if (pendingWrite_.node != index)
        return;
    const artnet::NodeEntry& entry = table_[index];
    // A node answers each ArtAddress with the replies of all its binds, so a bind's reply may
    // come before its own packet was read: a match confirms, the rest is judged at the end.
    for (std::size_t p = 0; p < 4; ++p) {
        std::optional<std::int32_t>& asked = pendingWrite_.asked[p];
        if (asked && entry.bind[p] == bind && entry.universe[p] == *asked)
            asked.reset();
    }
}

void NodePage::ReportKept() {
    const int index = pendingWrite_.node;
    if (index < 0 || index >= table_.NodeCount())
        return;
    const artnet::NodeEntry& entry = table_[index];
    for (std::size_t p = 0; p < 4; ++p)
        if (const std::optional<std::int32_t>& asked = pendingWrite_.asked[p])
            host_.Log(QStringLiteral("Port %1 of %2 kept universe %3 (asked %4)")
                          .arg(PortName(static_cast<int>(p)), FromStd(artnet::IpText(entry.ip)))
                          .arg(entry.universe[p])
                          .arg(*asked));
    pendingWrite_ = {};
}

void NodePage::MarkUnconfirmed() {
    const bool known = pageNode_ >= 0 && pageNode_ < table_.NodeCount();
    for (std::size_t p = 0; p < 4; ++p) {
        QLineEdit* box = c_.Edit_Universe[p];
        const std::optional<std::int32_t> v = numericbox::ReadNumber(box->text());
        const bool unconfirmed = known && table_[pageNode_].Reported(static_cast<int>(p)) &&
                                 v != std::optional<std::int32_t>(table_[pageNode_].universe[p]);
        if (box->property(kUnconfirmedProperty).toBool() == unconfirmed)
            continue;
        box->setProperty(kUnconfirmedProperty, unconfirmed);
        QFont font = box->font();
        font.setItalic(unconfirmed);
        box->setFont(font);
        box->setToolTip(unconfirmed ? host_.Text(QStringLiteral("UniverseUnconfirmed"),
                                                 QStringLiteral("Not confirmed by the node"))
                                    : QString());
    }
}

int NodePage::LeadBox(int box) const {
    // Without a node, or for one that reports its ports in one reply, port A leads.
    if (pageNode_ < 0 || pageNode_ >= table_.NodeCount())
        return 0;
    const artnet::NodeEntry& node = table_[pageNode_];
    const std::uint8_t bind = node.bind.at(static_cast<std::size_t>(box));
    if (bind == 0)
        return 0;
    for (int p = 0; p < 4; ++p)
        if (node.bind[static_cast<std::size_t>(p)] == bind)
            return p;
    return box;
}
