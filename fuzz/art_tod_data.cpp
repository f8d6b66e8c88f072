// ArtTodData as the RDM page receives it: through the receive buffer, checked, parsed, and its
// UIDs merged into a responder table that already holds two rows. A datagram is taken whole
// or not at all; what is taken has ProtVer 14 or later and at most 200 UIDs, each wholly inside
// the datagram, none of them zero or a broadcast UID.

#include "FuzzCheck.h"
#include "artnet/ArtNetLink.h"
#include "rdm/ArtTod.h"
#include "rdm/RdmUidList.h"
#include "rdm/TodDataCheck.h"

#include <algorithm>
#include <vector>

namespace {
constexpr std::uint64_t kKnownRows[] = {0x12AB000000C5ull, 0x4E4700000001ull};

bool ResponderUid(std::uint64_t uid) {
    return uid != 0 && (uid & 0xFFFFFFFFull) != 0xFFFFFFFFull;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static artnet::ArtNetLink link;
    const artnet::ArtNetLink::Received received = link.Receive(fuzzcheck::Bytes(data, size));
    const std::span<const std::uint8_t> datagram = link.RxDatagram();
    const rdm::TodData tod = rdm::ParseTodData(datagram);

    // The UIDs that lie wholly inside the datagram within the stated count.
    const std::size_t room = datagram.size() > rdm::kTodDataUidsOffset
                                 ? (datagram.size() - rdm::kTodDataUidsOffset) / rdm::kUidSize
                                 : 0;
    std::vector<std::uint64_t> carried;
    for (std::size_t i = 0; i < std::min<std::size_t>(room, tod.uidCount); ++i)
        carried.push_back(rdm::ReadUid(datagram, rdm::kTodDataUidsOffset + rdm::kUidSize * i));
    FUZZ_CHECK(tod.uidsPresent <= carried.size());
    for (std::size_t i = 0; i < tod.uidsPresent; ++i)
        FUZZ_CHECK(tod.uids[i] == carried[i]);

    // The page takes a datagram only when it passes the check.
    const bool taken = received.route == artnet::Route::TodData &&
                       !artnet::ProtVerProblem(datagram) &&
                       rdm::CheckTodData(datagram) == rdm::TodFault::None;
    if (taken) {
        FUZZ_CHECK(datagram[artnet::kProtVerHiOffset] == 0 &&
                   datagram[artnet::kProtVerLoOffset] >= 14);
        FUZZ_CHECK(tod.uidCount <= 200);
        FUZZ_CHECK(rdm::kTodDataUidsOffset + rdm::kUidSize * tod.uidCount <= datagram.size());
        FUZZ_CHECK(tod.uidsPresent == tod.uidCount);
        for (std::size_t i = 0; i < tod.uidsPresent; ++i)
            FUZZ_CHECK(ResponderUid(tod.uids[i]));
    }

    rdm::UidTable table;
    for (std::uint64_t uid : kKnownRows)
        table.Append(uid, 1);
    if (taken)
        for (std::size_t i = 0; i < tod.uidsPresent; ++i)
            if (!table.Contains(tod.uids[i]))
                table.Append(tod.uids[i], tod.portAddress);
    const std::size_t added = table.count - std::size(kKnownRows);
    FUZZ_CHECK(added <= std::min<std::size_t>(200, room));
    std::sort(carried.begin(), carried.end());
    for (std::size_t row = std::size(kKnownRows); row < table.count; ++row) {
        FUZZ_CHECK(std::binary_search(carried.begin(), carried.end(), table.rows[row].Uid));
        FUZZ_CHECK(ResponderUid(table.rows[row].Uid));
        FUZZ_CHECK(table.rows[row].PortAddress <= 0x7FFF);
    }
    return 0;
}
