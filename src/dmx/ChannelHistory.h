#pragma once
// The levels of up to 8 chosen channels of the watched universe, one sample per received
// packet with its arrival time, over the last minute: the view that shows a console changing
// its frame rate or a node dropping packets. The ring is allocated once, when channels are
// chosen; recording a packet allocates nothing. At more than kCapacity packets a minute the
// oldest samples go first, so the ring then covers less than a minute.

#include "dmx/DmxFrame.h"
#include "ui/HistorySamples.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dmx {

class ChannelHistory final : public HistorySamples {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr std::size_t kCapacity = 65536; // a minute at 1,000 packets a second and more
    static constexpr std::int64_t kWindowNs = 60 * std::int64_t{1'000'000'000};

    // Channels 1 … 512, at most kMaxChannels (more are left out); starts a new history.
    void Choose(std::span<const int> channels);
    void Clear(); // the samples, not the channels
    void Record(std::int64_t arrivalNs, const DmxFrame& levels);

    std::size_t Size() const override { return size_; }
    std::int64_t TimeNs(std::size_t sample) const override { return At(sample).arrivalNs; }
    std::uint8_t Level(std::size_t sample, int series) const override {
        return At(sample).levels[static_cast<std::size_t>(series)];
    }
    int SeriesCount() const override { return static_cast<int>(channels_.size()); }
    int Channel(int series) const override { return channels_[static_cast<std::size_t>(series)]; }
    std::uint64_t Recorded() const { return recorded_; } // since chosen, the dropped included

    // One line per sample: seconds since the first kept sample, the gap before it in
    // milliseconds, and each channel's level; a heading line first.
    std::string Csv() const;

private:
    struct Sample {
        std::int64_t arrivalNs = 0;
        std::array<std::uint8_t, kMaxChannels> levels{};
    };
    const Sample& At(std::size_t sample) const { return ring_[(first_ + sample) % ring_.size()]; }

    std::vector<int> channels_;
    std::vector<Sample> ring_;
    std::size_t first_ = 0, size_ = 0;
    std::uint64_t recorded_ = 0;
};

} // namespace dmx
