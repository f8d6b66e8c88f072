#include "dmx/SourceLists.h"

#include "artnet/ArtNetPacket.h"
#include "artnet/NodeNameText.h"
#include "artnet/NodeProtocol.h"
#include "dmx/ArtDmxIn.h"
#include "dmx/ViewMonitor.h"
#include "ui/PageHost.h"

#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Five ticks: a figure on the lists is never older than this and a tick's lateness, well
// within a quarter of a second.
constexpr std::int64_t kSourceListPeriodNs = dmx::kSecondNs / 5;

// The long name of the node at this address, when the node table knows it.
QString NodeNameAt(const artnet::NodeTable& nodes, std::uint32_t ipv4) {
    const artnet::Ipv4 ip{static_cast<std::uint8_t>(ipv4 >> 24),
                          static_cast<std::uint8_t>(ipv4 >> 16),
                          static_cast<std::uint8_t>(ipv4 >> 8), static_cast<std::uint8_t>(ipv4)};
    for (int index : nodes.UsingIp(ip))
        if (!nodes[index].longName.empty())
            return artnet::NodeNameText(nodes[index].longName);
    return {};
}

// The sender's address as a number, read in one pass: it is read for every packet, and the
// text is the receive path's own, written from the number (QHostAddress's general parser
// costs ~100 ns). Anything else is left to that parser.
std::uint32_t SenderIpv4(const QString& text) {
    std::uint32_t ip = 0, part = 0;
    int digits = 0, dots = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9' && digits < 3) {
            part = part * 10 + (u - u'0');
            ++digits;
        } else if (u == u'.' && digits > 0 && dots < 3 && part <= 255) {
            ip = ip << 8 | part;
            part = 0;
            digits = 0;
            ++dots;
        } else {
            return QHostAddress(text).toIPv4Address();
        }
    }
    if (dots != 3 || digits == 0 || part > 255)
        return QHostAddress(text).toIPv4Address();
    return ip << 8 | part;
}

} // namespace

SourceLists::SourceLists(PageHost& host, const ViewPageControls& controls,
                         const artnet::NodeTable& nodes, ViewMonitor& monitor)
    : host_(host), controls_(controls), nodes_(nodes), monitor_(monitor) {
    QObject::connect(controls_.ListViewUniverses, &QTreeWidget::itemClicked,
                     controls_.ListViewUniverses,
                     [this](QTreeWidgetItem* item) { ListViewUniversesClick(item); });
}

void SourceLists::CountSource(std::span<const std::uint8_t> datagram, const QString& fromIp,
                              std::int64_t nowNs) {
    const dmx::ArtDmxHeader header = dmx::ReadArtDmxHeader(datagram);
    if (header.opcode != artnet::OpDmx && header.opcode != artnet::OpNzs)
        return;
    const dmx::ArtDmxData data = dmx::CheckArtDmxData(datagram);
    if (data.problem)
        return; // the monitor says why, when it is shown
    const dmx::SourceTable::Recorded recorded =
        Sources.Record(header.universe, SenderIpv4(fromIp), header.sequence,
                       datagram.subspan(artnet::kDmxDataOffset, data.channels), nowNs);
    if (recorded.replacedSource)
        host_.Log(QStringLiteral("Universe %1 has more than %2 sources: %3, silent longest, is no "
                                 "longer counted")
                      .arg(header.universe)
                      .arg(dmx::SourceTable::kSourcesPerUniverse)
                      .arg(QHostAddress(recorded.replacedIpv4).toString()));
}

void SourceLists::ForgetSilentSources(std::int64_t nowNs) {
    if (nowNs - sourcesSweptNs_ < dmx::kSecondNs)
        return;
    sourcesSweptNs_ = nowNs;
    Sources.RemoveSilent(nowNs);
}

void SourceLists::RefreshSourceList(std::int64_t nowNs) {
    if (sourcesShownNs_ && nowNs - *sourcesShownNs_ < kSourceListPeriodNs)
        return;
    sourcesShownNs_ = nowNs;
    const std::uint16_t universe = monitor_.ViewUniverse();
    QTreeWidget* list = controls_.ListViewSources;
    int row = 0;
    if (const dmx::SourceTable::Sources* sources = Sources.SourcesOf(universe)) {
        for (const dmx::Source& s : *sources) {
            if (!s.used)
                continue;
            QTreeWidgetItem* item = list->topLevelItem(row);
            if (!item)
                item = new QTreeWidgetItem(list);
            ++row;
            const double age = static_cast<double>(nowNs - s.lastNs) / dmx::kSecondNs;
            const QString ageText = QString::number(std::max(0.0, age), 'f', 1);
            item->setText(0, QHostAddress(s.ipv4).toString());
            item->setText(1, NodeNameAt(nodes_, s.ipv4));
            item->setText(2, QString::number(s.Rate(nowNs)));
            item->setText(
                3, s.Gone(nowNs)
                       ? host_.Text(QStringLiteral("SourceGone"), QStringLiteral("gone (%1 s)"))
                             .arg(ageText)
                       : host_.Text(QStringLiteral("SourceAge"), QStringLiteral("%1 s ago"))
                             .arg(ageText));
            item->setText(4, QString::number(s.sequenceErrors));
            item->setText(5, QString::number(s.Changes(nowNs)));
            // Setting the flags repaints the row even when they stay the same.
            if (item->isDisabled() != s.Gone(nowNs))
                item->setDisabled(s.Gone(nowNs));
        }
    }
    while (list->topLevelItemCount() > row)
        delete list->takeTopLevelItem(row);
    const int sending = Sources.ActiveSources(universe, nowNs);
    controls_.LabelSourceWarning->setText(
        sending < 2 ? QString()
                    : host_
                          .Text(QStringLiteral("SourcesConflict"),
                                QStringLiteral("%1 sources send universe %2: merging or a "
                                               "conflict"))
                          .arg(sending)
                          .arg(universe));
    RefreshUniverseList(nowNs);
}

void SourceLists::RefreshUniverseList(std::int64_t nowNs) {
    QTreeWidgetItem* all = controls_.ListViewUniverses->topLevelItem(0);
    int row = 0;
    for (const std::uint16_t u : Sources.UniversesSeen()) {
        const dmx::SourceTable::Sources* sources = Sources.SourcesOf(u);
        int count = 0;
        std::uint32_t rate = 0;
        for (const dmx::Source& s : *sources)
            if (s.used && !s.Gone(nowNs)) {
                ++count;
                rate += s.Rate(nowNs);
            }
        if (count == 0)
            continue;
        ++row;
        if (!all->isExpanded())
            continue; // counted only: rows are filled while shown
        QTreeWidgetItem* item = all->child(row - 1);
        if (!item)
            item = new QTreeWidgetItem(all);
        item->setText(0, QString::number(u));
        item->setText(1, QString::number(rate));
        item->setText(2, QString::number(count));
    }
    // Collapsed, the rows are left as they are, with one to expand while there are universes.
    const int kept = all->isExpanded() ? row : std::min(row, std::max(1, all->childCount()));
    while (all->childCount() > kept)
        delete all->takeChild(kept);
    while (all->childCount() < kept)
        new QTreeWidgetItem(all); // filled at the next refresh
    all->setText(
        0, host_.Text(QStringLiteral("UniversesSeen"), QStringLiteral("Every universe seen (%1)"))
               .arg(row));
}

void SourceLists::ListViewUniversesClick(QTreeWidgetItem* item) {
    if (!item || !item->parent())
        return;
    bool ok = false;
    const int universe = item->text(0).toInt(&ok);
    if (ok)
        controls_.Edit_viewuni->setText(QString::number(universe));
}
