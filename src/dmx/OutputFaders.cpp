/*
 * Joins the 12 fader scroll bars and the window scroll bar to the output frame. A fader's
 * valueChanged writes its inverted position to the frame element under it and tells the patch
 * window; the window bar moves FaderWindowStart and renews numbers and faders. RefreshFaders goes
 * the other way, setting faders from the frame, and refreshing_ marks those changes so the patch
 * window is not told about them.
 */
#include "dmx/OutputFaders.h"

#include "dmx/LevelText.h"

#include <QLabel>
#include <QScrollBar>
#include <QString>

#include <algorithm>

OutputFaders::OutputFaders(const DmxPageControls& controls, dmx::DmxFrame& frame,
                           std::function<void()> showOnPatchWindow)
    : controls_(controls), frame_(frame), showOnPatchWindow_(std::move(showOnPatchWindow)) {
    for (int k = 0; k < 12; ++k) {
        QScrollBar* fader = controls_.ScrollBar[static_cast<std::size_t>(k)];
        QObject::connect(fader, &QScrollBar::valueChanged, fader,
                         [this, k] { ScrollBarChange(k); });
    }
    QObject::connect(controls_.ScrollBarDMX, &QScrollBar::valueChanged, controls_.ScrollBarDMX,
                     [this] { ScrollBarDMXChange(); });
}

void OutputFaders::FrameWritten() {
    RefreshFaders();
    if (showOnPatchWindow_)
        showOnPatchWindow_();
}

void OutputFaders::ScrollBarChange(int fader) {
    const auto k = static_cast<std::size_t>(fader);
    // Position 0 is level 255 and 255 is level 0; a level outside 0 … 255, or an element past the
    // frame's end, is ignored.
    const int level = 255 - controls_.ScrollBar[k]->value();
    const auto element = static_cast<std::size_t>(FaderWindowStart + fader);
    if (element >= frame_.size() || level < 0 || level > 255)
        return;
    frame_[element] = static_cast<std::uint8_t>(level);
    controls_.Label_D[k]->setText(dmx::LevelText(static_cast<std::uint8_t>(level)));
    if (!refreshing_ && showOnPatchWindow_) // a fader moved on this page, not one following
        showOnPatchWindow_();
}

void OutputFaders::ScrollBarDMXChange() {
    // Clamped so all 12 faders stay inside the frame: a value of 510 gives start 500, the faders
    // then showing channels 501 … 512.
    FaderWindowStart =
        std::clamp(controls_.ScrollBarDMX->value(), 0, static_cast<int>(dmx::kChannels) - 12);
    for (int k = 0; k < 12; ++k)
        controls_.Label_C[static_cast<std::size_t>(k)]->setText(
            QString::number(FaderWindowStart + k + 1));
    RefreshFaders();
}

void OutputFaders::RefreshFaders() {
    // setValue in the loop runs ScrollBarChange at once; refreshing_ keeps it from calling the
    // patch window, and outer leaves clearing the flag to the call that set it, should a refresh
    // nest.
    const bool outer = !refreshing_;
    refreshing_ = true;
    for (int k = 0; k < 12; ++k) {
        QScrollBar* fader = controls_.ScrollBar[static_cast<std::size_t>(k)];
        const int position = 255 - frame_[static_cast<std::size_t>(FaderWindowStart + k)];
        if (fader->value() != position)
            fader->setValue(position); // runs that fader's change handler
        // A fader already in place may still have an old label.
        controls_.Label_D[static_cast<std::size_t>(k)]->setText(
            dmx::LevelText(frame_[static_cast<std::size_t>(FaderWindowStart + k)]));
    }
    if (outer)
        refreshing_ = false;
}

// Only the labels are renewed; the fader positions stay as they are.
void OutputFaders::RenewFaderLabels() {
    FaderWindowStart =
        std::clamp(controls_.ScrollBarDMX->value(), 0, static_cast<int>(dmx::kChannels) - 12);
    for (int k = 0; k < 12; ++k) {
        const auto i = static_cast<std::size_t>(k);
        controls_.Label_C[i]->setText(QString::number(FaderWindowStart + k + 1));
        controls_.Label_D[i]->setText(
            dmx::LevelText(frame_[static_cast<std::size_t>(FaderWindowStart + k)]));
    }
}

void OutputFaders::ShowAllAtZero() {
    for (std::size_t k = 0; k < 12; ++k) {
        // Position 255 is level 0; each fader that moves runs ScrollBarChange, which writes 0 into
        // its frame element.
        controls_.ScrollBar[k]->setValue(255);
        controls_.Label_D[k]->setText(dmx::LevelText(0));
    }
}
