#pragma once
// The DMX console: the DMX page (output frame, faders, output universe, ArtDmx send, scene
// list) and the VIEW page (monitor, recorder, source lists). It owns the output frame that
// all of them, and the patch window, write and read.

#include "dmx/DmxDestinations.h"
#include "dmx/DmxFrame.h"
#include "dmx/DmxPageControls.h"
#include "dmx/OutputFaders.h"
#include "dmx/SceneList.h"
#include "dmx/SourceLists.h"
#include "dmx/UniverseBox.h"
#include "dmx/ViewMonitor.h"
#include "dmx/ViewPageControls.h"
#include "dmx/ViewTools.h"

#include <cstdint>
#include <functional>

class PageHost;
class QComboBox;
class ShownPage;
namespace artnet {
class NodeTable;
}

class DmxPage {
public:
    // shownPage: which page of the window's page control is shown. broadcastBox: where ArtDmx goes
    // when it is broadcast. nodes: the node table (unicast targets, source names).
    // showOnPatchWindow: the open patch window's faders follow the frame.
    DmxPage(PageHost& host, const DmxPageControls& controls, const ViewPageControls& view,
            const ShownPage& shownPage, QComboBox* broadcastBox, const artnet::NodeTable& nodes,
            std::function<void()> showOnPatchWindow);

    // Written by the faders, clear, scenes, the patch window and the monitor; sent each tick.
    dmx::DmxFrame DmxOutputFrame{};

    OutputFaders faders;
    SceneList scenes;
    ViewMonitor monitor;
    SourceLists sourceLists;
    ViewTools viewTools;

    void RefreshFaders() { faders.RefreshFaders(); } // after the patch window wrote the frame
    void SpeedButton11Click();                       // clear
    void SendArtDmx();                               // one ArtDmx of DmxOutputFrame
    void TickJob();                                  // scene step when running, then one ArtDmx
    // "[DMX] Send" of config.cfg, read at start-up: broadcast (default) or unicast to the
    // nodes that output the universe.
    dmx::DmxSendMode SendMode = dmx::DmxSendMode::Broadcast;
    std::uint16_t DmxUniverse(); // the box's universe, or the last valid one

private:
    PageHost& host_;
    QComboBox* broadcastBox_;
    const artnet::NodeTable& nodes_;
    UniverseBox universe_;
};
