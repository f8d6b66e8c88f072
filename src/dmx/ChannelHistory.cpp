#include "dmx/ChannelHistory.h"

#include <cstdio>

namespace dmx {

void ChannelHistory::Choose(std::span<const int> channels) {
    channels_.clear();
    for (int channel : channels)
        if (channel >= 1 && channel <= static_cast<int>(kChannels) &&
            channels_.size() < kMaxChannels)
            channels_.push_back(channel);
    if (ring_.size() != kCapacity)
        ring_.assign(kCapacity, Sample{});
    recorded_ = 0;
    Clear();
}

void ChannelHistory::Clear() {
    first_ = size_ = 0;
}

void ChannelHistory::Record(std::int64_t arrivalNs, const DmxFrame& levels) {
    if (channels_.empty() || ring_.empty())
        return;
    // Older than the minute shown: gone.
    while (size_ > 0 && arrivalNs - At(0).arrivalNs > kWindowNs) {
        first_ = (first_ + 1) % ring_.size();
        --size_;
    }
    if (size_ == ring_.size()) { // full: the oldest makes room
        first_ = (first_ + 1) % ring_.size();
        --size_;
    }
    Sample& sample = ring_[(first_ + size_) % ring_.size()];
    sample.arrivalNs = arrivalNs;
    for (std::size_t s = 0; s < channels_.size(); ++s)
        sample.levels[s] = levels[static_cast<std::size_t>(channels_[s] - 1)];
    ++size_;
    ++recorded_;
}

std::string ChannelHistory::Csv() const {
    std::string csv = "time_s,gap_ms";
    for (int channel : channels_)
        csv += ",channel_" + std::to_string(channel);
    csv += "\r\n";
    char number[64];
    for (std::size_t i = 0; i < size_; ++i) {
        const Sample& s = At(i);
        const double seconds = static_cast<double>(s.arrivalNs - At(0).arrivalNs) / 1e9;
        const double gapMs =
            i == 0 ? 0.0 : static_cast<double>(s.arrivalNs - At(i - 1).arrivalNs) / 1e6;
        std::snprintf(number, sizeof number, "%.6f,%.3f", seconds, gapMs);
        csv += number;
        for (std::size_t c = 0; c < channels_.size(); ++c)
            csv += ',' + std::to_string(s.levels[c]);
        csv += "\r\n";
    }
    return csv;
}

} // namespace dmx
