#include "dmx/SourceTable.h"

#include <algorithm>
#include <cstring>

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

// Sixteen levels at once (GCC and Clang vector extension: SSE2 on x86-64, NEON on ARM).
using Levels16 = std::uint8_t __attribute__((vector_size(16)));

// The number of levels in `next` (at most kChannels) that differ from `kept`; `kept` becomes
// `next`. Called for every packet: the usual case, a console sending the same frame again, is
// one memcmp; else sixteen levels at a time, with no branch per level.
std::uint32_t TakeLevels(std::span<const std::uint8_t> next, std::uint8_t* kept) {
    const std::size_t n = next.size();
    if (n == 0 || std::memcmp(next.data(), kept, n) == 0)
        return 0;
    // Per byte lane, the vectors in which that level stayed: at most 512 / 16, within a byte.
    static_assert(kChannels / 16 < 256);
    Levels16 same{};
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Levels16 a, b;
        std::memcpy(&a, next.data() + i, 16);
        std::memcpy(&b, kept + i, 16);
        same -= reinterpret_cast<Levels16>(a == b); // a lane that compares equal is all ones
        std::memcpy(kept + i, &a, 16);
    }
    std::uint32_t changed = static_cast<std::uint32_t>(i);
    for (int lane = 0; lane < 16; ++lane)
        changed -= same[lane];
    for (; i < n; ++i) {
        changed += next[i] != kept[i] ? 1u : 0u;
        kept[i] = next[i];
    }
    return changed;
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
    if (!block) {
        block = std::make_unique<Sources>();
        seen_.insert(std::upper_bound(seen_.begin(), seen_.end(), universe), universe);
    }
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
    source->changesThisSecond += TakeLevels(
        levels.first(std::min(levels.size(), source->levels.size())), source->levels.data());
    ++source->packetsThisSecond;
    ++source->packets;
    source->lastSequence = sequence;
    source->lastNs = nowNs;
    return result;
}

void SourceTable::RemoveSilent(std::int64_t nowNs) {
    for (const std::uint16_t universe : seen_)
        for (Source& s : *universes_[universe])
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
