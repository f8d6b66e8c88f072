#pragma once
// The table of known RDM responders: 512 fixed rows and a count, in the order of the
// responder drop-down list. Plain C++.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace rdm {

struct UidRow {
    std::uint64_t Uid = 0;         // 48 bits: manufacturer in 47..32, device in 31..0
    std::uint16_t PortAddress = 0; // 15 bits: Net in 14..8, Sub-Net and Universe in 7..0
    std::uint16_t Footprint = 0;
    std::uint16_t StartAddress = 0; // channel index: the start address minus 1
    // DEVICE_INFO reported start address 0xFFFF: the responder takes no DMX slots and has no
    // start address to show or to set (StartAddress is then 0).
    bool NoStartAddress = false;
    // False until the responder reported a start address (or a patch list gave one), and
    // while it reports none: nothing writes an address the responder never had.
    bool HasStartAddress = false;
};

class UidTable {
public:
    static constexpr std::size_t kCapacity = 512;

    std::array<UidRow, kCapacity> rows{};
    std::size_t count = 0;

    bool Full() const { return count >= kCapacity; }

    // True when one of rows 0..count-1 holds this UID.
    bool Contains(std::uint64_t uid) const { return Find(uid) >= 0; }
    // The row of rows 0..count-1 that holds this UID; -1 when none does.
    int Find(std::uint64_t uid) const;

    // Fills row `count` with the UID and port-address, footprint 0 and no start address known
    // (a reused row carries nothing of the responder it held before) and returns its index;
    // -1 when the table is full.
    int Append(std::uint64_t uid, std::uint16_t portAddress);

    // Removes row `row`; the rows after it move up one.
    void Remove(std::size_t row);
    // Empties the list: the UIDs of the rows in use become 0, the other columns stay.
    void Clear();

    // Stable sort of rows 0..n-1 by StartAddress (n is cut to the count).
    void SortByStartAddress(std::size_t n);
};

// "0x" and the UID as 12 upper-case hexadecimal digits.
std::string UidHex(std::uint64_t uid);

// "0x" and the UID in upper-case hexadecimal without leading zeros, at least two digits.
std::string UidShortHex(std::uint64_t uid);

// The UID as E1.20 writes it, manufacturer and device apart: "7FF0:00010002".
std::string UidText(std::uint64_t uid);

// The text of entry `index` of the responder list, e.g.
// "1 UID:0x12AB000000C5 Addr:001 Ch:016 Uni:1"; without the "Addr:" part for a responder
// that has no start address.
std::string UidLabel(std::size_t index, const UidRow& row);

} // namespace rdm
