#pragma once
// The VIEW page's monitor: received ArtDmx of the watched universe into the output frame and
// onto the grid, and the recorder that writes every received ArtDmx to the recording file.

#include "dmx/DmxFrame.h"
#include "dmx/RecordingFile.h"
#include "dmx/UniverseBox.h"
#include "dmx/ViewPageControls.h"

#include <QTimer>

#include <cstdint>
#include <span>

class OutputFaders;
class ViewTools;
class PageHost;
class ShownPage;

class ViewMonitor {
public:
    // shownPage: the window's shown page (the monitor reads only while the VIEW page is shown).
    // Received levels are written to frame and shown by faders as well as the grid.
    ViewMonitor(PageHost& host, const ViewPageControls& controls, const ShownPage& shownPage,
                dmx::DmxFrame& frame, OutputFaders& faders);

    dmx::RecordingWriter RecordingFile; // recording exactly while open

    // arrivalNs: when the datagram came (steady clock); 0 when not known.
    void HandleArtDmx(std::span<const std::uint8_t> datagram, const QString& fromIp,
                      std::int64_t arrivalNs = 0);
    // The grid follows the frame once per tick while levels arrive: only the cells whose level
    // changed are repainted, and a tick without new levels paints nothing.
    void UpdateScreen();
    // A grid refresh that is due, now (from the tick, or when asked); the tools' line follows
    // while the VIEW page is shown.
    void FlushScreen();
    // While the window's tick runs, it refreshes the grid, and no timer is needed.
    void SetTickRefreshes(bool ticking);
    // The fault-finding tools see every packet the monitor takes, and follow the screen.
    void SetTools(ViewTools* tools) { tools_ = tools; }
    void SpeedButton23Click();    // record / stop
    std::uint16_t ViewUniverse(); // the box's universe, or the last valid one

private:
    void RecordPacket(std::uint8_t sequence, std::uint16_t universe);
    void ScheduleGridRefresh();
    bool TakeDueRefresh(); // stops a due grid refresh; false when none was due

    PageHost& host_;
    ViewPageControls controls_;
    const ShownPage* shownPage_;
    dmx::DmxFrame& frame_;
    OutputFaders& faders_;
    UniverseBox universe_;
    QTimer gridRefresh_;
    bool refreshDue_ = false; // levels came since the grid last took the frame
    bool tickRefreshes_ = false;
    ViewTools* tools_ = nullptr;
};
