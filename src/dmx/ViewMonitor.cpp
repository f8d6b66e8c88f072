#include "dmx/ViewMonitor.h"

#include "artnet/ArtNetPacket.h"
#include "dmx/ArtDmxIn.h"
#include "dmx/LevelText.h"
#include "dmx/OutputFaders.h"
#include "ui/GuardedSlot.h"
#include "ui/PageHost.h"
#include "ui/ShownPage.h"
#include "ui/ToggleCaption.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringBuilder>
#include <QTableWidget>

#include <algorithm>
#include <bit>
#include <utility>

namespace {

const QString kRecordingLine = QStringLiteral("DMX文件录制中。。。");
const QString kRecordingFileName = QStringLiteral("fernwave.dmx");

constexpr int kGridRefreshFallbackMs = 50;

} // namespace

ViewMonitor::ViewMonitor(PageHost& host, const ViewPageControls& controls,
                         const ShownPage& shownPage, dmx::DmxFrame& frame, OutputFaders& faders)
    : host_(host), controls_(controls), shownPage_(&shownPage), frame_(frame), faders_(faders),
      universe_(host, controls.Edit_viewuni, controls.UpDownviewuni, false),
      gridPaint_(
          kGridPaintMs, kGridStreamPaintMs, [this] { RepaintGrid(); }, nullptr) {
    shownLevels_.fill(-1);
    // The grid follows the frame at most once per tick, however fast packets come.
    gridRefresh_.setSingleShot(true);
    QObject::connect(&gridRefresh_, &QTimer::timeout, &gridRefresh_, [this] {
        if (TakeDueRefresh())
            UpdateScreen();
    });

    QObject::connect(controls_.SpeedButton23, &QPushButton::clicked, controls_.SpeedButton23,
                     Guarded(host_, [this] { SpeedButton23Click(); }));
    // Without the button there is no way to start a recording.
    controls_.SpeedButton23->setVisible(true);
}

std::uint16_t ViewMonitor::ViewUniverse() {
    return universe_.Universe();
}

void ViewMonitor::HandleArtDmx(std::span<const std::uint8_t> datagram, const QString& fromIp) {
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

    if (RecordingFile.IsOpen()) {
        dmx::ApplyArtDmxLevels(datagram, data.channels, frame_);
        RecordPacket(header.sequence, header.universe);
        return;
    }
    if (header.universe != ViewUniverse())
        return;
    // Built in one piece: the line of every packet.
    host_.LogBatched(QStringLiteral("Receive from IP") % fromIp % QStringLiteral(" OpDmx:") %
                     dmx::LevelText(header.sequence));
    dmx::ApplyArtDmxLevels(datagram, data.channels, frame_);
    ScheduleGridRefresh();
}

void ViewMonitor::ScheduleGridRefresh() {
    // The window's tick refreshes the grid every 40 ms (below any screen's refresh rate); this
    // timer only serves when no tick runs.
    refreshDue_ = true;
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
    // Also the cells a tick left to the grid's next paint.
    if (TakeDueRefresh() || cellsBehind_)
        UpdateScreen();
}

bool ViewMonitor::FlushScreenFromTick() {
    if (!TakeDueRefresh())
        return false;
    cellsBehind_ = true;
    gridPaint_.Request();
    return !gridPaint_.Waiting();
}

void ViewMonitor::SetTickRefreshes(bool ticking) {
    tickRefreshes_ = ticking;
    if (!ticking && refreshDue_)
        ScheduleGridRefresh(); // what the tick left behind
}

bool ViewMonitor::ScreenStreaming() const {
    return gridPaint_.Streaming();
}

void ViewMonitor::RecordPacket(std::uint8_t sequence, std::uint16_t universe) {
    std::array<std::uint8_t, dmx::kRecordingRecordSize> record{};
    dmx::WriteRecordingRecord(record, sequence, universe, frame_);
    std::string error;
    if (!RecordingFile.Append(record, &error)) {
        host_.Log(QStringLiteral("Recording stopped: %1 could not be written (%2); %3 packets "
                                 "kept")
                      .arg(kRecordingFileName, QString::fromStdString(error))
                      .arg(RecordingFile.RecordCount()));
        ToggleCaption::Of(controls_.SpeedButton23)->Set(false);
        return;
    }
    if (sequence == 255)
        host_.Log(kRecordingLine);
}

void ViewMonitor::UpdateScreen() {
    if (WriteCells())
        gridPaint_.Request();
}

bool ViewMonitor::WriteCells() {
    cellsBehind_ = false;
    QTableWidget* grid = controls_.StringGrid;
    // Cell texts change quietly; then one repaint of the cells that changed, row by row,
    // instead of one change notice per cell (up to 512 per refresh).
    bool changed = false;
    {
        const QSignalBlocker quiet(grid->model());
        for (int r = 1; r <= 32; ++r) {
            for (int c = 1; c <= 16; ++c) {
                const auto i = static_cast<std::size_t>(16 * (r - 1) + c - 1);
                const std::uint8_t level = frame_[i];
                if (shownLevels_[i] == level)
                    continue;
                if (QTableWidgetItem* cell = grid->item(r, c))
                    cell->setText(dmx::LevelText(level));
                else
                    grid->setItem(r, c, new QTableWidgetItem(dmx::LevelText(level)));
                shownLevels_[i] = level;
                gridChanged_[static_cast<std::size_t>(r)] |= 1u << c;
                changed = true;
            }
        }
    }
    return changed;
}

void ViewMonitor::RepaintGrid() {
    if (cellsBehind_)
        WriteCells();
    // Where the cells are now: the grid may have scrolled since they changed.
    QTableWidget* grid = controls_.StringGrid;
    const QAbstractItemModel* model = grid->model();
    QRegion changed;
    for (int r = 1; r <= 32; ++r) {
        const std::uint32_t columns = std::exchange(gridChanged_[static_cast<std::size_t>(r)], 0);
        if (columns == 0)
            continue;
        const int left = std::countr_zero(columns), right = 31 - std::countl_zero(columns);
        changed +=
            grid->visualRect(model->index(r, left)) | grid->visualRect(model->index(r, right));
    }
    if (!changed.isEmpty())
        grid->viewport()->update(changed);
}

void ViewMonitor::SpeedButton23Click() {
    ToggleCaption* record = ToggleCaption::Of(controls_.SpeedButton23);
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
    record->Set(false);
    if (!RecordingFile.IsOpen())
        return; // another caption, or a recording that already stopped on a write failure
    RecordingFile.Close();
    host_.Log(QStringLiteral("录制文件已保存 fernwave.dmx") + QStringLiteral("1"));
}
