#include "dmx/DmxPage.h"

#include "artnet/ArtNetPacket.h"
#include "artnet/NodeProtocol.h"
#include "ui/GuardedSlot.h"
#include "ui/PageHost.h"
#include "ui/ShownPage.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

DmxPage::DmxPage(PageHost& host, const DmxPageControls& controls, const ViewPageControls& view,
                 const ShownPage& shownPage, QComboBox* broadcastBox,
                 const artnet::NodeTable& nodes, std::function<void()> showOnPatchWindow)
    : faders(controls, DmxOutputFrame, std::move(showOnPatchWindow)),
      scenes(host, controls, DmxOutputFrame, faders),
      monitor(host, view, shownPage, DmxOutputFrame, faders),
      sourceLists(host, view, nodes, monitor), viewTools(host, view, DmxOutputFrame), host_(host),
      broadcastBox_(broadcastBox), nodes_(nodes),
      universe_(host, controls.Edit_dmxuni, controls.UpDowndmxuni, true) {
    monitor.SetTools(&viewTools);
    QObject::connect(controls.SpeedButton11, &QPushButton::clicked, controls.SpeedButton11,
                     Guarded(host_, [this] { SpeedButton11Click(); }));
    // Levels written while the page was hidden (monitor, recording, patch window) show when
    // it is shown again.
    // Connected after the shown page's own follower, so it already names the new page.
    QObject::connect(shownPage.Pages(), &QTabWidget::currentChanged, controls.TabSheet3,
                     [this, &shownPage, dmxPage = controls.TabSheet3] {
                         if (shownPage.Is(dmxPage))
                             RefreshFaders();
                     });
}

void DmxPage::SpeedButton11Click() {
    DmxOutputFrame.fill(0);
    faders.ShowAllAtZero();
    scenes.Clear();
    faders.FrameWritten();
}

std::uint16_t DmxPage::DmxUniverse() {
    return universe_.Universe();
}

void DmxPage::SendArtDmx() {
    const std::uint16_t universe = DmxUniverse();
    const std::size_t length = artnet::BuildArtDmxLayout(
        host_.Tx(), artnet::OpDmx, host_.TakeSequence(), universe, DmxOutputFrame);
    if (SendMode == dmx::DmxSendMode::Unicast) {
        const std::vector<artnet::Ipv4> targets = dmx::UnicastTargets(nodes_, universe);
        // One build, one sequence value: every node gets the same packet.
        for (const artnet::Ipv4& ip : targets)
            host_.SendArtNetPacket(QString::fromStdString(artnet::IpText(ip)), length);
        if (!targets.empty())
            return;
    }
    host_.SendArtNetPacket(broadcastBox_->currentText(), length);
}

void DmxPage::TickJob() {
    if (scenes.Player.PlayerRunning)
        scenes.ScenePlayerStep();
    SendArtDmx();
}
