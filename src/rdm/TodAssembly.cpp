/*
 * Joins the ArtTodData blocks of each node, bind and universe into one UID table: Add finds the
 * key's table, restarts it when UidTotal changes, opens new ones (dropping the oldest past
 * kMaxTables) and keeps each block number's first copy. When the counted UIDs reach the total, the
 * blocks are returned in block order and the table forgotten; TakeIncomplete drains the rest.
 */
#include "rdm/TodAssembly.h"

#include "rdm/TodDataCheck.h"

#include <algorithm>

namespace rdm {

TodAssembly::Result TodAssembly::Add(const Key& key, const TodData& tod) {
    Result result;
    auto it =
        std::find_if(tables_.begin(), tables_.end(), [&](const Table& t) { return t.key == key; });
    if (it != tables_.end() && it->total != tod.uidTotal) {
        tables_.erase(it); // a new table: the old blocks are stale
        it = tables_.end();
    }
    if (it == tables_.end()) {
        if (tables_.size() >= kMaxTables)
            tables_.erase(tables_.begin()); // the oldest waits no longer
        tables_.push_back({key, tod.uidTotal, {}, {}, 0, false});
        it = tables_.end() - 1;
    }
    Table& t = *it;
    const std::size_t block = tod.blockCount;
    // Such a block is ignored, though its table has been opened.
    if (block >= kMaxBlocks)
        return result;
    if (t.have.size() <= block) {
        t.have.resize(block + 1, false);
        t.blocks.resize(block + 1);
    }
    if (!t.have[block]) {
        t.have[block] = true;
        t.received += tod.uidsPresent;
        std::size_t kept = 0;
        for (const auto& b : t.blocks)
            kept += b.size();
        // Example: with 1000 UIDs kept, a 200-UID block stores 24 but adds 200 to received, so the
        // table still completes.
        const std::size_t room = kMaxUids > kept ? kMaxUids - kept : 0;
        t.blocks[block].assign(tod.uids.begin(),
                               tod.uids.begin() +
                                   static_cast<std::ptrdiff_t>(std::min(tod.uidsPresent, room)));
    }
    if (t.received >= t.total) {
        result.complete = true;
        for (const auto& b : t.blocks)
            result.uids.insert(result.uids.end(), b.begin(), b.end());
        tables_.erase(it);
        return result;
    }
    const bool gap = std::find(t.have.begin(), t.have.end(), false) != t.have.end();
    // With a total of 450 and 200 per block, block 2 is the last; seeing it, or a hole below the
    // highest block, while still short reports a missing block once per table.
    const std::size_t lastBlock = t.total == 0 ? 0 : (t.total - 1) / kMaxUidsPerTodData;
    if ((gap || t.have.size() > lastBlock) && !t.missingSaid) {
        t.missingSaid = true;
        result.missingBlock = true;
    }
    return result;
}

std::vector<TodAssembly::Incomplete> TodAssembly::TakeIncomplete() {
    std::vector<Incomplete> out;
    for (const Table& t : tables_)
        out.push_back({t.key, t.received, t.total});
    tables_.clear();
    return out;
}

} // namespace rdm
