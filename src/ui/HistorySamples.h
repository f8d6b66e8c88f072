#pragma once
// What a history plot draws: samples in arrival order, each a time and one level per series.

#include <cstddef>
#include <cstdint>

class HistorySamples {
public:
    virtual ~HistorySamples() = default;
    virtual std::size_t Size() const = 0;
    virtual std::int64_t TimeNs(std::size_t sample) const = 0; // steady clock, growing
    virtual std::uint8_t Level(std::size_t sample, int series) const = 0;
    virtual int SeriesCount() const = 0;
    virtual int Channel(int series) const = 0; // 1 … 512

protected:
    HistorySamples() = default;
    HistorySamples(const HistorySamples&) = default;
    HistorySamples& operator=(const HistorySamples&) = default;
};
