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
class QLabel;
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
    // Scene step when running, then one ArtDmx while the output runs.
    void TickJob();
    // "[DMX] Send" of config.cfg, read at start-up: unicast (default) to the nodes that output
    // the universe, as Art-Net asks of controllers, or broadcast.
    dmx::DmxSendMode SendMode = dmx::DmxSendMode::Unicast;
    std::uint16_t DmxUniverse(); // the box's universe, or the last valid one

    // Showing the page sends nothing: the output runs from the technician's first action on
    // it (a fader, a scene, clear or "Send") until the page is left or "Stop output".
    void StartOutput();
    void StopOutput();
    bool OutputRunning() const { return outputRunning_; }
    // An ArtPoll, set by the window: while the output runs the nodes are asked every 3 s, so
    // the unicast list follows nodes that come, go or change universe.
    std::function<void()> pollNodes;
    static constexpr int kPollTicks = 75; // 3 s of 40 ms ticks

private:
    enum class OutputState { Stopped, Unicast, Broadcast, NoNode };
    void ShowOutputState(OutputState state, std::uint16_t universe, std::size_t nodes);

    bool outputRunning_ = false;
    int ticksToPoll_ = 0;
    QLabel* outputLabel_;
    QString outputText_;
    PageHost& host_;
    QComboBox* broadcastBox_;
    const artnet::NodeTable& nodes_;
    UniverseBox universe_;
};
