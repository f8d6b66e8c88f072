#include "dmx/SourceTable.h"

#include <algorithm>

namespace dmx {

namespace {

// Moves the source's one-second counters on to the second that holds `nowNs`.
void RollSeconds(Source& s, std::int64_t nowNs) {
    const std::int64_t elapsed = nowNs - s.secondStartNs;
    if (elapsed < kSecondNs)
        return;
    const bool justOne = elapsed < 2 * kSecondNs;
    s.packetsLastSecond = justOne ? s.packetsThisSecond : 0;
    s.changesLastSecond = justOne ? s.changesThisSecond : 0;
    s.packetsThisSecond = 0;
    s.changesThisSecond = 0;
    s.secondStartNs += elapsed / kSecondNs * kSecondNs;
}

// Art-Net numbers packets 1..255 and then 1 again; 0 means the sender does not number them.
bool InSequence(std::uint8_t last, std::uint8_t next) {
    return last == 0 || next == 0 || next == (last == 255 ? 1 : last + 1);
}

} // namespace

std::uint32_t Source::Rate(std::int64_t nowNs) const {
    const std::int64_t elapsed = nowNs - secondStartNs;
    return elapsed < kSecondNs ? packetsLastSecond
                               : (elapsed < 2 * kSecondNs ? packetsThisSecond : 0);
}

std::uint32_t Source::Changes(std::int64_t nowNs) const {
    const std::int64_t elapsed = nowNs - secondStartNs;
    return elapsed < kSecondNs ? changesLastSecond
                               : (elapsed < 2 * kSecondNs ? changesThisSecond : 0);
}

SourceTable::Recorded SourceTable::Record(std::uint16_t universe, std::uint32_t ipv4,
                                          std::uint8_t sequence,
                                          std::span<const std::uint8_t> levels,
                                          std::int64_t nowNs) {
    Recorded result;
    if (universe >= kUniverses)
        return result;
    std::unique_ptr<Sources>& block = universes_[universe];
    if (!block)
        block = std::make_unique<Sources>();
    Source* source = nullptr;
    Source* free = nullptr;
    Source* oldest = &(*block)[0];
    for (Source& s : *block) {
        if (s.used && s.ipv4 == ipv4) {
            source = &s;
            break;
        }
        if (!s.used && !free)
            free = &s;
        if (s.used && s.lastNs < oldest->lastNs)
            oldest = &s;
    }
    if (!source) {
        if (!free) {
            result.replacedSource = true;
            result.replacedIpv4 = oldest->ipv4;
            free = oldest;
        }
        *free = Source{};
        free->used = true;
        free->ipv4 = ipv4;
        free->secondStartNs = nowNs;
        source = free;
    } else {
        RollSeconds(*source, nowNs);
        if (!InSequence(source->lastSequence, sequence))
            ++source->sequenceErrors;
    }
    const std::size_t n = std::min(levels.size(), source->levels.size());
    std::uint32_t changed = 0;
    for (std::size_t i = 0; i < n; ++i)
        changed += levels[i] != source->levels[i] ? 1u : 0u;
    std::copy_n(levels.begin(), n, source->levels.begin());
    source->changesThisSecond += changed;
    ++source->packetsThisSecond;
    ++source->packets;
    source->lastSequence = sequence;
    source->lastNs = nowNs;
    return result;
}

void SourceTable::RemoveSilent(std::int64_t nowNs) {
    for (auto& block : universes_)
        if (block)
            for (Source& s : *block)
                if (s.used && nowNs - s.lastNs >= kSourceRemovedNs)
                    s.used = false;
}

int SourceTable::ActiveSources(std::uint16_t universe, std::int64_t nowNs) const {
    const Sources* sources = SourcesOf(universe);
    if (!sources)
        return 0;
    return static_cast<int>(std::count_if(sources->begin(), sources->end(), [&](const Source& s) {
        return s.used && !s.Gone(nowNs);
    }));
}

} // namespace dmx
