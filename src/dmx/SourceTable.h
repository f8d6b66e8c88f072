#pragma once
// Who sends what: for every universe seen in ArtDmx or ArtNzs, its sources (sender address)
// with packets per second over the last full second, last-seen time, sequence errors and the
// number of levels that changed in the last full second. Plain C++. Bounded: a universe's
// block of sources is allocated with its first source and never again; a universe holds at
// most kSourcesPerUniverse sources (the one silent longest makes room for a new one).
// Recording a packet is O(1) in the number of universes and sources and allocates nothing
// after a source's first packet.

#include "dmx/DmxFrame.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace dmx {

inline constexpr std::int64_t kSecondNs = 1'000'000'000;
inline constexpr std::int64_t kSourceGoneNs = 3 * kSecondNs;     // shown as gone
inline constexpr std::int64_t kSourceRemovedNs = 10 * kSecondNs; // then removed

struct Source {
    bool used = false;
    std::uint32_t ipv4 = 0;
    std::int64_t lastNs = 0;
    std::uint64_t packets = 0;
    std::uint32_t sequenceErrors = 0; // gaps and out-of-order packets
    std::uint8_t lastSequence = 0;    // 0: the source does not number its packets
    // Whole seconds since the source's first packet: counts of the running one and the last.
    std::int64_t secondStartNs = 0;
    std::uint32_t packetsThisSecond = 0, packetsLastSecond = 0;
    std::uint32_t changesThisSecond = 0, changesLastSecond = 0;
    std::array<std::uint8_t, kChannels> levels{};

    // Packets per second and levels changed over the last full second, as of `nowNs`.
    std::uint32_t Rate(std::int64_t nowNs) const;
    std::uint32_t Changes(std::int64_t nowNs) const;
    bool Gone(std::int64_t nowNs) const { return nowNs - lastNs >= kSourceGoneNs; }
};

class SourceTable {
public:
    static constexpr int kUniverses = 32768;
    static constexpr int kSourcesPerUniverse = 8;
    using Sources = std::array<Source, kSourcesPerUniverse>;

    struct Recorded {
        bool replacedSource = false; // the universe was full: its longest-silent source went
        std::uint32_t replacedIpv4 = 0;
    };

    // One packet: `levels` are the channels it carried (ArtNzs may carry fewer than 512).
    Recorded Record(std::uint16_t universe, std::uint32_t ipv4, std::uint8_t sequence,
                    std::span<const std::uint8_t> levels, std::int64_t nowNs);
    // Sources silent for kSourceRemovedNs are forgotten.
    void RemoveSilent(std::int64_t nowNs);

    const Sources* SourcesOf(std::uint16_t universe) const {
        return universe < kUniverses ? universes_[universe].get() : nullptr;
    }
    // The universes that have had a source, in order: the lists walk these, not all 32768.
    const std::vector<std::uint16_t>& UniversesSeen() const { return seen_; }
    // Sources of a universe not yet shown as gone.
    int ActiveSources(std::uint16_t universe, std::int64_t nowNs) const;

private:
    std::array<std::unique_ptr<Sources>, kUniverses> universes_{};
    std::vector<std::uint16_t> seen_; // at most kUniverses
};

} // namespace dmx
