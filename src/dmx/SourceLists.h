#pragma once
// Who sends what: every ArtDmx and ArtNzs, on every page, counted for its universe; under the
// VIEW page's grid the list of the watched universe's sources, a warning when several send at
// once, and the list of every universe seen.

#include "dmx/SourceTable.h"
#include "dmx/ViewPageControls.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

class PageHost;
class QTreeWidgetItem;
class ViewMonitor;
namespace artnet {
class NodeTable;
}

class SourceLists {
public:
    // nodes: the node table, for the names of the sources. monitor: the watched universe.
    SourceLists(PageHost& host, const ViewPageControls& controls, const artnet::NodeTable& nodes,
                ViewMonitor& monitor);

    dmx::SourceTable Sources;
    void CountSource(std::span<const std::uint8_t> datagram, const QString& fromIp,
                     std::int64_t nowNs);
    void ForgetSilentSources(std::int64_t nowNs); // at most once a second (from the tick)
    // The list of the watched universe's sources and the warning when several send at once;
    // every fifth tick (from the tick), in the tick's one paint with the grid and the log.
    void RefreshSourceList(std::int64_t nowNs);
    void ListViewUniversesClick(QTreeWidgetItem* item); // a universe row: VIEW watches it

private:
    void RefreshUniverseList(std::int64_t nowNs);

    PageHost& host_;
    ViewPageControls controls_;
    const artnet::NodeTable& nodes_;
    ViewMonitor& monitor_;
    std::int64_t sourcesSweptNs_ = 0;
    std::optional<std::int64_t> sourcesShownNs_; // last refresh of the source list
};
