/*
 * Checks a received ArtTodData datagram field by field, returning the first fault found, and gives
 * each fault a text for reporting.
 */
#include "rdm/TodDataCheck.h"

#include "rdm/ArtTod.h"
#include "rdm/RdmFrame.h"

namespace rdm {

const char* TodFaultText(TodFault fault) {
    switch (fault) {
    case TodFault::None:
        return "none";
    case TodFault::ShortDatagram:
        return "ArtTodData too short for its UID count";
    case TodFault::RdmVer:
        return "ArtTodData RdmVer is not 1 (E1.20)";
    case TodFault::TooManyUids:
        return "ArtTodData UidCount above 200";
    case TodFault::UidsPastDatagram:
        return "ArtTodData UidCount reaches past the datagram";
    case TodFault::NotAResponderUid:
        return "ArtTodData lists a zero or broadcast UID";
    }
    // Reached only for a value that matches none of the listed faults.
    return "ArtTodData malformed";
}

bool IsResponderUid(std::uint64_t uid) {
    // Rejects zero and any UID whose low 32 bits are all ones.
    return uid != 0 && (uid & 0xFFFFFFFFull) != 0xFFFFFFFFull;
}

TodFault CheckTodData(std::span<const std::uint8_t> datagram) {
    // The datagram must reach past the count byte before any field is read.
    if (datagram.size() <= kTodDataUidCountOffset)
        return TodFault::ShortDatagram;
    if (datagram[kTodDataRdmVerOffset] != kRdmVerE120)
        return TodFault::RdmVer;
    // The count is one byte, so up to 255 can arrive; anything above kMaxUidsPerTodData is refused
    // before the length check.
    const std::size_t count = datagram[kTodDataUidCountOffset];
    if (count > kMaxUidsPerTodData)
        return TodFault::TooManyUids;
    if (kTodDataUidsOffset + kUidSize * count > datagram.size())
        return TodFault::UidsPastDatagram;
    for (std::size_t i = 0; i < count; ++i)
        if (!IsResponderUid(ReadUid(datagram, kTodDataUidsOffset + kUidSize * i)))
            return TodFault::NotAResponderUid;
    return TodFault::None;
}

} // namespace rdm
