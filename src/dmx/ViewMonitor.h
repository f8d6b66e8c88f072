#pragma once
// The VIEW page's monitor: received ArtDmx of the watched universe into the output frame and
// onto the grid, and the recorder that writes every received ArtDmx to the recording file.

#include "dmx/DmxFrame.h"
#include "dmx/RecordingFile.h"
#include "dmx/UniverseBox.h"
#include "dmx/ViewPageControls.h"
#include "ui/LogView.h"
#include "ui/RepaintPacer.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <span>

class OutputFaders;
class PageHost;
class ShownPage;

class ViewMonitor {
public:
    // shownPage: the window's shown page (the monitor reads only while the VIEW page is shown).
    // Received levels are written to frame and shown by faders as well as the grid.
    ViewMonitor(PageHost& host, const ViewPageControls& controls, const ShownPage& shownPage,
                dmx::DmxFrame& frame, OutputFaders& faders);

    dmx::RecordingWriter RecordingFile; // recording exactly while open

    void HandleArtDmx(std::span<const std::uint8_t> datagram, const QString& fromIp);
    // Grid cells from the frame; the changed ones are repainted at most every kGridPaintMs,
    // or once per kGridStreamPaintMs while frames keep coming: the log's pace, so that both
    // go to the screen in one paint.
    static constexpr int kGridPaintMs = LogView::kRefreshMs;
    static constexpr int kGridStreamPaintMs = LogView::kStreamRefreshMs;
    void UpdateScreen();
    void FlushScreen(); // a grid refresh that is due, now
    // From the tick: the cells follow with the grid's next paint, at most every kGridPaintMs,
    // rather than with every tick. True when the grid repainted now.
    bool FlushScreenFromTick();
    bool ScreenStreaming() const; // frames keep coming and are shown once per stream period
    // While the window's tick runs, it refreshes the grid, and no timer is needed.
    void SetTickRefreshes(bool ticking);
    void SpeedButton23Click();    // record / stop
    std::uint16_t ViewUniverse(); // the box's universe, or the last valid one

private:
    void RecordPacket(std::uint8_t sequence, std::uint16_t universe);
    void ScheduleGridRefresh();
    bool TakeDueRefresh(); // stops a due grid refresh; false when none was due
    void RepaintGrid();
    bool WriteCells(); // false when no cell changed

    PageHost& host_;
    ViewPageControls controls_;
    const ShownPage* shownPage_;
    dmx::DmxFrame& frame_;
    OutputFaders& faders_;
    UniverseBox universe_;
    QTimer gridRefresh_;
    bool refreshDue_ = false; // levels came since the cells were last written
    bool tickRefreshes_ = false;
    // Per grid row, a bit per column whose cell changed since the grid was last repainted.
    std::array<std::uint32_t, 33> gridChanged_{};
    RepaintPacer gridPaint_;
    bool cellsBehind_ = false; // the frame changed since the cells were written
    std::array<std::int16_t, dmx::kChannels> shownLevels_; // grid cell texts; -1: unknown
};
