/*
 * Wires the DMX page: builds the faders, scenes, monitor, source lists and view tools over the one
 * DmxOutputFrame and connects the page's controls. Actions of the technician call StartOutput,
 * which only sets a flag. Each tick then runs TickJob, which steps a running scene player, asks
 * for the nodes every kPollTicks in unicast mode and sends one ArtDmx. Leaving the page or Stop
 * clears the flag. ShowOutputState keeps the status label in step, writing it only when its text
 * changes.
 */
#include "dmx/DmxPage.h"

#include "artnet/ArtNetPacket.h"
#include "artnet/NodeProtocol.h"
#include "ui/GuardedSlot.h"
#include "ui/PageHost.h"
#include "ui/ShownPage.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>

// Members are built in declaration order, so DmxOutputFrame and faders exist before scenes and
// monitor take them, and monitor exists before sourceLists takes it.
DmxPage::DmxPage(PageHost& host, const DmxPageControls& controls, const ViewPageControls& view,
                 const ShownPage& shownPage, QComboBox* broadcastBox,
                 const artnet::NodeTable& nodes, std::function<void()> showOnPatchWindow)
    : faders(controls, DmxOutputFrame, std::move(showOnPatchWindow)),
      scenes(host, controls, DmxOutputFrame, faders),
      monitor(host, view, shownPage, DmxOutputFrame, faders),
      sourceLists(host, view, nodes, monitor), viewTools(host, view, DmxOutputFrame),
      outputLabel_(controls.Label_dmxout), host_(host), broadcastBox_(broadcastBox), nodes_(nodes),
      universe_(host, controls.Edit_dmxuni, controls.UpDowndmxuni, true) {
    // viewTools is declared after monitor, so it can only be handed over here, once both exist.
    monitor.SetTools(&viewTools);
    QObject::connect(controls.SpeedButton11, &QPushButton::clicked, controls.SpeedButton11,
                     Guarded(host_, [this] { SpeedButton11Click(); }));
    // What the technician does on the page starts the output; code that moves a fader does not.
    const auto start = [this] { StartOutput(); };
    // actionTriggered comes only from the user working the slider, not from setValue, so faders
    // moved by RefreshFaders never start the output.
    for (QScrollBar* fader : controls.ScrollBar)
        QObject::connect(fader, &QAbstractSlider::actionTriggered, fader, start);
    // The clear button also has its own handler above; one click runs both.
    for (QPushButton* button :
         {controls.SpeedButton11, controls.SpeedButton18, controls.SpeedButton_dmxsend})
        QObject::connect(button, &QPushButton::clicked, button, start);
    QObject::connect(controls.ListView1, &QTreeWidget::itemClicked, controls.ListView1, start);
    // Stop shows the stopped text at once; the next tick finds the flag cleared and sends nothing.
    QObject::connect(controls.SpeedButton_dmxstop, &QPushButton::clicked,
                     controls.SpeedButton_dmxstop, [this] { StopOutput(); });
    // Levels written while the page was hidden (monitor, recording, patch window) show when
    // it is shown again.
    // Connected after the shown page's own follower, so it already names the new page.
    QObject::connect(shownPage.Pages(), &QTabWidget::currentChanged, controls.TabSheet3,
                     [this, &shownPage, dmxPage = controls.TabSheet3] {
                         if (shownPage.Is(dmxPage))
                             RefreshFaders();
                         else
                             StopOutput(); // leaving the page stops it
                     });
    // The label starts with the stopped text.
    ShowOutputState(OutputState::Stopped, 0, 0);
}

void DmxPage::StartOutput() {
    // A start while running returns early, so repeated fader moves do not reset the poll
    // countdown.
    if (outputRunning_)
        return;
    outputRunning_ = true;
    ticksToPoll_ = 0; // the list of nodes is asked for at once
}

void DmxPage::StopOutput() {
    outputRunning_ = false;
    ShowOutputState(OutputState::Stopped, 0, 0);
}

// nodes is used only by the Unicast text; universe is not used by the Stopped text.
void DmxPage::ShowOutputState(OutputState state, std::uint16_t universe, std::size_t nodes) {
    QString text;
    switch (state) {
    case OutputState::Stopped:
        text =
            host_.Text(QStringLiteral("DmxStopped"),
                       QStringLiteral("Not sending: a fader, a scene or Send starts the output"));
        break;
    case OutputState::Unicast:
        text = host_
                   .Text(QStringLiteral("DmxSendingUnicast"),
                         QStringLiteral("Sending universe %1 to %2 node(s)"))
                   .arg(universe)
                   .arg(nodes);
        break;
    case OutputState::Broadcast:
        text = host_
                   .Text(QStringLiteral("DmxSendingBroadcast"),
                         QStringLiteral("Sending universe %1 by broadcast to %2"))
                   .arg(universe)
                   .arg(broadcastBox_->currentText());
        break;
    case OutputState::NoNode:
        text = host_
                   .Text(QStringLiteral("DmxNoNode"),
                         QStringLiteral("Nothing is sent: no node found outputs universe %1"))
                   .arg(universe);
        break;
    }
    // Set only when it changes: the tick calls this 25 times a second.
    if (text != outputText_) {
        outputText_ = text;
        outputLabel_->setText(text);
    }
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
    // In unicast with no node outputting the universe nothing is built or sent and no sequence
    // value is taken; the label says no node was found.
    const std::uint16_t universe = DmxUniverse();
    if (SendMode == dmx::DmxSendMode::Unicast) {
        const std::vector<artnet::Ipv4> targets = dmx::UnicastTargets(nodes_, universe);
        if (targets.empty()) {
            ShowOutputState(OutputState::NoNode, universe, 0);
            return;
        }
        // One build, one sequence value: every node gets the same packet.
        const std::size_t length = artnet::BuildArtDmxLayout(
            host_.Tx(), artnet::OpDmx, host_.TakeSequence(), universe, DmxOutputFrame);
        for (const artnet::Ipv4& ip : targets)
            host_.SendArtNetPacket(QString::fromStdString(artnet::IpText(ip)), length);
        ShowOutputState(OutputState::Unicast, universe, targets.size());
        return;
    }
    // Broadcast goes to the address shown in the broadcast box.
    const std::size_t length = artnet::BuildArtDmxLayout(
        host_.Tx(), artnet::OpDmx, host_.TakeSequence(), universe, DmxOutputFrame);
    host_.SendArtNetPacket(broadcastBox_->currentText(), length);
    ShowOutputState(OutputState::Broadcast, universe, 0);
}

void DmxPage::TickJob() {
    // The scene player steps even while the output is stopped, so a scene goes on changing the
    // frame without anything being sent.
    if (scenes.Player.PlayerRunning)
        scenes.ScenePlayerStep();
    if (!outputRunning_)
        return;
    // After StartOutput the countdown is 0, so the first tick brings it to -1 and polls at once,
    // then every 75 ticks. In broadcast mode, or with no pollNodes set, the countdown is not
    // touched.
    if (SendMode == dmx::DmxSendMode::Unicast && pollNodes && --ticksToPoll_ <= 0) {
        ticksToPoll_ = kPollTicks;
        pollNodes();
    }
    SendArtDmx();
}
