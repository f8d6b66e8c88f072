/*
 * Keeps the responder rows in a fixed array of 512 with a count of the rows in use, and formats
 * UIDs and list entries as text. Find looks only at rows below the count, and Append resets a row
 * before it is reused.
 */
#include "rdm/RdmUidList.h"

#include <cstdio>
#include <utility>

namespace rdm {

int UidTable::Find(std::uint64_t uid) const {
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].Uid == uid)
            return static_cast<int>(i);
    return -1;
}

int UidTable::Append(std::uint64_t uid, std::uint16_t portAddress) {
    if (Full())
        return -1;
    rows[count] = UidRow{};
    rows[count].Uid = uid;
    rows[count].PortAddress = portAddress;
    return static_cast<int>(count++);
}

void UidTable::Remove(std::size_t row) {
    if (row >= count)
        return;
    // Worked: removing row 1 of 3 moves row 2 up to row 1, resets the old row 2 and leaves a count
    // of 2.
    for (std::size_t i = row; i + 1 < count; ++i)
        rows[i] = rows[i + 1];
    rows[--count] = UidRow{};
}

void UidTable::Clear() {
    for (std::size_t i = 0; i < count; ++i)
        rows[i].Uid = 0;
    count = 0;
}

// With at most 512 rows, the sort takes at most n - 1 passes, each one position shorter than the
// last.
void UidTable::SortByStartAddress(std::size_t n) {
    if (n > count)
        n = count;
    // Bubble sort keeps rows with equal start addresses in their order.
    for (std::size_t pass = 0; pass + 1 < n; ++pass)
        for (std::size_t j = 0; j + pass + 1 < n; ++j)
            if (rows[j].StartAddress > rows[j + 1].StartAddress)
                std::swap(rows[j], rows[j + 1]);
}

std::string UidHex(std::uint64_t uid) {
    char text[16];
    // Only the low 48 bits are printed, zero-padded to 12 digits, which fills 15 of the 16 bytes
    // with the terminator.
    std::snprintf(text, sizeof text, "0x%012llX",
                  static_cast<unsigned long long>(uid & 0xFFFFFFFFFFFFull));
    return text;
}

std::string UidShortHex(std::uint64_t uid) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%02llX", static_cast<unsigned long long>(uid));
    return text;
}

std::string UidText(std::uint64_t uid) {
    char text[16];
    // Bits 47..32 give the four-digit manufacturer part, and bits 31..0 give the eight-digit
    // device part.
    std::snprintf(text, sizeof text, "%04X:%08X", static_cast<unsigned>((uid >> 32) & 0xFFFF),
                  static_cast<unsigned>(uid & 0xFFFFFFFF));
    return text;
}

// StartAddress is a channel index, so 1 is added for display, and %.3d pads to three digits:
// StartAddress 0 with footprint 16 on port 1 shows "Addr:001 Ch:016 Uni:1".
std::string UidLabel(std::size_t index, const UidRow& row) {
    char text[96];
    if (row.NoStartAddress)
        std::snprintf(text, sizeof text, "%zu UID:%s Ch:%.3d Uni:%u", index + 1,
                      UidHex(row.Uid).c_str(), static_cast<int>(row.Footprint),
                      static_cast<unsigned>(row.PortAddress));
    else
        std::snprintf(text, sizeof text, "%zu UID:%s Addr:%.3d Ch:%.3d Uni:%u", index + 1,
                      UidHex(row.Uid).c_str(), static_cast<int>(row.StartAddress) + 1,
                      static_cast<int>(row.Footprint), static_cast<unsigned>(row.PortAddress));
    return text;
}

} // namespace rdm
