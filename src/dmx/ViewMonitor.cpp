/*
 * Takes received ArtDmx datagrams while the VIEW page is shown and checks each one. While the
 * recording file is open, every universe's packet goes into the frame and the file. Otherwise a
 * packet for another universe goes to the tools, and one for the watched universe goes into the
 * output frame and the log. Grid repaints are gathered behind refreshDue_: the window's tick calls
 * FlushScreen, and when no tick runs a single-shot timer does the same after 50 ms. TakeDueRefresh
 * is the one place that clears the flag, stops the timer and tells the faders the frame changed.
 */
#include "dmx/ViewMonitor.h"

#include "artnet/ArtNetPacket.h"
#include "dmx/ArtDmxIn.h"
#include "dmx/LevelText.h"
#include "dmx/OutputFaders.h"
#include "dmx/ViewTools.h"
#include "ui/GuardedSlot.h"
#include "ui/LevelGrid.h"
#include "ui/PageHost.h"
#include "ui/ShownPage.h"
#include "ui/ToggleCaption.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QStringBuilder>

#include <algorithm>

namespace {

const QString kRecordingLine = QStringLiteral("DMX文件录制中。。。");
const QString kRecordingFileName = QStringLiteral("fernwave.dmx");

constexpr int kGridRefreshFallbackMs = 50;

} // namespace

ViewMonitor::ViewMonitor(PageHost& host, const ViewPageControls& controls,
                         const ShownPage& shownPage, dmx::DmxFrame& frame, OutputFaders& faders)
    : host_(host), controls_(controls), shownPage_(&shownPage), frame_(frame), faders_(faders),
      universe_(host, controls.Edit_viewuni, controls.UpDownviewuni, false) {
    // The grid follows the frame at most once per tick, however fast packets come.
    gridRefresh_.setSingleShot(true);
    // Both the timer and FlushScreen go through TakeDueRefresh, so a refresh taken by one is not
    // repeated by the other.
    QObject::connect(&gridRefresh_, &QTimer::timeout, &gridRefresh_, [this] {
        if (TakeDueRefresh())
            UpdateScreen();
    });

    QObject::connect(controls_.ComboBoxLevelFormat, &QComboBox::currentIndexChanged,
                     controls_.StringGrid, [this](int index) {
                         // Indexes outside 0..2 are clamped to a valid format. This includes -1,
                         // which the combo reports when nothing is chosen.
                         controls_.StringGrid->SetFormat(
                             static_cast<LevelGrid::Format>(std::clamp(index, 0, 2)));
                     });
    QObject::connect(controls_.SpeedButton23, &QPushButton::clicked, controls_.SpeedButton23,
                     Guarded(host_, [this] { SpeedButton23Click(); }));
    // Without the button there is no way to start a recording.
    controls_.SpeedButton23->setVisible(true);
}

std::uint16_t ViewMonitor::ViewUniverse() {
    return universe_.Universe();
}

void ViewMonitor::HandleArtDmx(std::span<const std::uint8_t> datagram, const QString& fromIp,
                               std::int64_t arrivalNs) {
    // Datagrams that arrive while another page is shown are dropped, and this includes recording.
    if (!shownPage_->Is(controls_.TabSheet4))
        return;
    const dmx::ArtDmxHeader header = dmx::ReadArtDmxHeader(datagram);
    if (header.opcode != artnet::OpDmx)
        return;
    const dmx::ArtDmxData data = dmx::CheckArtDmxData(datagram);
    if (data.problem) {
        host_.LogIgnored(fromIp, QLatin1String(data.problem));
        return;
    }

    // While recording, each universe's levels are written into the frame before the record is
    // built, because the record is made from the frame. The log, the grid and the tools are then
    // skipped.
    if (RecordingFile.IsOpen()) {
        dmx::ApplyArtDmxLevels(datagram, data.channels, frame_);
        RecordPacket(header.sequence, header.universe);
        return;
    }
    // Other universes only reach the tools, with just the channels the check accepted, so the
    // tools can follow a compared universe.
    if (header.universe != ViewUniverse()) {
        if (tools_)
            tools_->OtherPacket(header.universe,
                                datagram.subspan(artnet::kDmxDataOffset, data.channels));
        return;
    }
    // Built in one piece: the line of every packet.
    host_.LogBatched(QStringLiteral("Receive from IP") % fromIp % QStringLiteral(" OpDmx:") %
                     dmx::LevelText(header.sequence));
    dmx::ApplyArtDmxLevels(datagram, data.channels, frame_);
    if (tools_)
        tools_->WatchedPacket(arrivalNs);
    ScheduleGridRefresh();
}

void ViewMonitor::ScheduleGridRefresh() {
    // The window's tick refreshes the grid every 40 ms; this timer only serves when no tick
    // runs.
    refreshDue_ = true;
    // A timer that is already running keeps its time. A burst of packets then gives one repaint 50
    // ms after the first, not a delay that keeps moving.
    if (!tickRefreshes_ && !gridRefresh_.isActive())
        gridRefresh_.start(kGridRefreshFallbackMs);
}

bool ViewMonitor::TakeDueRefresh() {
    if (!refreshDue_)
        return false;
    refreshDue_ = false;
    gridRefresh_.stop();
    // The monitor runs on the VIEW page: the DMX page's faders follow when it is shown.
    faders_.FrameWrittenWhileHidden();
    return true;
}

void ViewMonitor::FlushScreen() {
    if (TakeDueRefresh())
        UpdateScreen();
    if (tools_ && shownPage_->Is(controls_.TabSheet4))
        tools_->Refresh();
}

void ViewMonitor::SetTickRefreshes(bool ticking) {
    tickRefreshes_ = ticking;
    // Without this, a refresh that was due when the tick stopped would not be painted until the
    // next packet arrived.
    if (!ticking && refreshDue_)
        ScheduleGridRefresh(); // what the tick left behind
}

void ViewMonitor::RecordPacket(std::uint8_t sequence, std::uint16_t universe) {
    std::array<std::uint8_t, dmx::kRecordingRecordSize> record{};
    dmx::WriteRecordingRecord(record, sequence, universe, frame_);
    std::string error;
    // A failed write logs how many packets were kept and turns the record button's caption off, so
    // the button reads as stopped.
    if (!RecordingFile.Append(record, &error)) {
        host_.Log(QStringLiteral("Recording stopped: %1 could not be written (%2); %3 packets "
                                 "kept")
                      .arg(kRecordingFileName, QString::fromStdString(error))
                      .arg(RecordingFile.RecordCount()));
        ToggleCaption::Of(controls_.SpeedButton23)->Set(false);
        return;
    }
    // The recording line is logged again whenever a recorded packet carries sequence 255, so the
    // log keeps showing that recording runs.
    if (sequence == 255)
        host_.Log(kRecordingLine);
}

void ViewMonitor::UpdateScreen() {
    controls_.StringGrid->SetLevels(frame_);
}

void ViewMonitor::SpeedButton23Click() {
    ToggleCaption* record = ToggleCaption::Of(controls_.SpeedButton23);
    // The caption's state, not the writer, decides whether a click starts or stops. A failed open
    // leaves the caption off and logs why.
    if (!record->IsOn()) {
        std::string error;
        const QString path = host_.DataFile(kRecordingFileName);
        if (!RecordingFile.Open(QFileInfo(path).filesystemAbsoluteFilePath(), &error)) {
            host_.Log(QStringLiteral("Recording not started: %1 could not be created (%2)")
                          .arg(kRecordingFileName, QString::fromStdString(error)));
            return;
        }
        record->Set(true);
        host_.Log(kRecordingLine);
        return;
    }
    // The caption goes off before the file is closed, so a failed close still leaves the button
    // ready to start a new recording.
    record->Set(false);
    if (!RecordingFile.IsOpen())
        return; // another caption, or a recording that already stopped on a write failure
    const std::string error = RecordingFile.Close();
    if (!error.empty()) {
        // Not "saved": the previous recording is still the file.
        host_.Log(QStringLiteral("Recording not saved: %1 could not be replaced (%2); the "
                                 "previous file is kept")
                      .arg(kRecordingFileName, QString::fromStdString(error)));
        return;
    }
    host_.Log(QStringLiteral("录制文件已保存 fernwave.dmx") + QStringLiteral("1"));
}
