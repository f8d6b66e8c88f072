#pragma once
// A node's table of devices arrives in ArtTodData blocks of up to 200 UIDs (UidTotal says how
// many in all, BlockCount which block this is). The blocks are put together per node, bind and
// universe, so that a whole table can replace what that node listed before. Plain C++, no Qt.

#include "rdm/ArtTod.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rdm {

class TodAssembly {
public:
    static constexpr std::size_t kMaxTables = 64; // tables being put together at once
    static constexpr std::size_t kMaxUids = 1024; // kept of one table; more are counted only
    static constexpr std::size_t kMaxBlocks = 64; // blocks of one table that are read

    struct Key {
        std::string node; // the sender's address
        std::uint8_t bind = 0;
        std::uint16_t portAddress = 0;
        bool operator==(const Key&) const = default;
    };
    struct Result {
        bool complete = false;     // every UID of UidTotal has come: `uids` is the table
        bool missingBlock = false; // a block before the last one seen is missing
        std::vector<std::uint64_t> uids;
    };
    // An ArtTodData that passed its checks. A UidTotal other than the table's starts it anew.
    Result Add(const Key& key, const TodData& tod);

    struct Incomplete {
        Key key;
        std::size_t received = 0;
        std::uint16_t total = 0;
    };
    // The tables begun and not completed; they are forgotten.
    std::vector<Incomplete> TakeIncomplete();
    void Clear() { tables_.clear(); }

private:
    struct Table {
        Key key;
        std::uint16_t total = 0;
        std::vector<bool> have; // by block number
        std::vector<std::vector<std::uint64_t>> blocks;
        std::size_t received = 0;
        bool missingSaid = false;
    };
    std::vector<Table> tables_;
};

} // namespace rdm
