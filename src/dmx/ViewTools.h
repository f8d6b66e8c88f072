#pragma once
// Fault-finding on the VIEW page: the flicker finder (which channels moved since it was armed),
// a compared universe (which channels differ from it), a held snapshot (does the universe still
// match it), the line of details for the channel chosen in the grid, and the exports of the
// levels, the source list and the universe list as CSV.

#include "dmx/DmxFrame.h"
#include "dmx/FlickerFinder.h"
#include "dmx/ViewPageControls.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class ChannelHistoryWindow;
class PageHost;

class ViewTools {
public:
    // frame: the watched universe's levels, as the monitor keeps them.
    ViewTools(PageHost& host, const ViewPageControls& controls, const dmx::DmxFrame& frame);

    // Asks for the file to export into (the proposed name given); empty: cancelled.
    std::function<QString(const QString& proposedName)> chooseExportFile;

    // Per received packet: of the watched universe (its levels already in the frame), or of
    // any other (kept when it is the compared one).
    void WatchedPacket(std::int64_t arrivalNs = 0);
    void OtherPacket(std::uint16_t universe, std::span<const std::uint8_t> levels);
    // From the tick: the line of details follows the levels.
    void Refresh();
    void LanguageChanged(); // texts of the language now in use

    void SpeedButtonFlickerClick(); // arm / clear
    void SpeedButtonHoldClick();    // hold / release
    void SpeedButtonHistoryClick(); // the channel history window, made when first opened
    ChannelHistoryWindow* History() const { return history_; }
    enum class Export { Levels, Sources, Universes };
    // Writes the CSV through the safe save; false (and a log line) when it failed.
    bool ExportTo(Export what, const QString& path);
    std::optional<std::uint16_t> ComparedUniverse() const;
    const dmx::FlickerFinder& Flicker() const { return flicker_; }

private:
    void ShowMarks();
    void ChooseAndExport(Export what);
    QString Details() const;
    // What the line of details depends on.
    struct DetailsKey {
        int channel = 0, format = 0, level = 0, compared = -1, comparedLevel = -1, move = 0;
        long moved = -1, heldDiffers = 0;
        bool held = false;
        bool operator==(const DetailsKey&) const = default;
    };
    DetailsKey CurrentKey() const;
    std::optional<DetailsKey> shownKey_;

    PageHost& host_;
    ViewPageControls controls_;
    const dmx::DmxFrame& frame_;
    dmx::FlickerFinder flicker_;
    std::optional<std::uint16_t> compared_;
    dmx::DmxFrame comparedLevels_{};
    bool comparedHeard_ = false;
    std::optional<dmx::DmxFrame> held_;
    QString heldAt_;
    bool marksDue_ = false;
    ChannelHistoryWindow* history_ = nullptr;
    int refreshes_ = 0;
};
