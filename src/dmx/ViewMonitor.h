#pragma once
// The VIEW page's monitor: received ArtDmx of the watched universe into the output frame and
// onto the grid, and the recorder that writes every received ArtDmx to the recording file.

#include "dmx/DmxFrame.h"
#include "dmx/RecordingFile.h"
#include "dmx/UniverseBox.h"
#include "dmx/ViewPageControls.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <span>

class OutputFaders;
class PageHost;
class QTabWidget;

class ViewMonitor {
public:
    // pages: the window's page control (the monitor reads only while the VIEW page is shown).
    // Received levels are written to frame and shown by faders as well as the grid.
    ViewMonitor(PageHost& host, const ViewPageControls& controls, QTabWidget* pages,
                dmx::DmxFrame& frame, OutputFaders& faders);

    dmx::RecordingWriter RecordingFile; // recording exactly while open

    void HandleArtDmx(std::span<const std::uint8_t> datagram, const QString& fromIp);
    void UpdateScreen();          // grid cells from the frame
    void FlushScreen();           // a grid refresh that is due, now
    void SpeedButton23Click();    // record / stop
    std::uint16_t ViewUniverse(); // the box's universe, or the last valid one

private:
    void RecordPacket(std::uint8_t sequence, std::uint16_t universe);
    void ScheduleGridRefresh();

    PageHost& host_;
    ViewPageControls controls_;
    QTabWidget* pages_;
    dmx::DmxFrame& frame_;
    OutputFaders& faders_;
    UniverseBox universe_;
    QTimer gridRefresh_;
    std::array<std::int16_t, dmx::kChannels> shownLevels_; // grid cell texts; -1: unknown
};
