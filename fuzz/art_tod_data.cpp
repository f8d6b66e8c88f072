// ArtTodData into the real window, through its receive dispatch, with an empty responder list
// and the RDM page working on the datagram's universe.
// The parser reads only UIDs wholly inside the datagram within the stated count; the RDM page
// lists only UIDs the datagram carried, none of them zero or a broadcast UID, at most 200, as
// many entries as rows; and a datagram that is not an ArtTodData with ProtVer 14 or later,
// judged from its bytes, lists none.

#include "FuzzCheck.h"
#include "FuzzWindow.h"
#include "rdm/ArtTod.h"
#include "rdm/RdmPage.h"
#include "rdm/RdmUidList.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
bool ResponderUid(std::uint64_t uid) {
    return uid != 0 && (uid & 0xFFFFFFFFull) != 0xFFFFFFFFull;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> datagram = fuzzcheck::Bytes(data, size);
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

    TForm1& window = fuzzwindow::Window();
    RdmPage& page = window.rdm();
    page.ClearUidList();
    // The page lists responders of the universe it works on: make it the datagram's.
    window.Edit_Universe[0]->setText(QString::number(tod.portAddress));
    if (!fuzzwindow::Deliver(datagram))
        return 0;

    const bool todData = datagram.size() >= 12 && std::memcmp(datagram.data(), "Art-Net", 8) == 0 &&
                         datagram[8] == 0x00 && datagram[9] == 0x81 &&
                         (datagram[10] << 8 | datagram[11]) >= 14;
    const rdm::UidTable& table = page.RdmUidList;
    FUZZ_CHECK(todData || table.count == 0);
    FUZZ_CHECK(table.count <= std::min<std::size_t>(200, carried.size()));
    FUZZ_CHECK(static_cast<std::size_t>(window.ComboBox_UID->count()) == table.count);
    std::sort(carried.begin(), carried.end());
    for (std::size_t row = 0; row < table.count; ++row) {
        FUZZ_CHECK(std::binary_search(carried.begin(), carried.end(), table.rows[row].Uid));
        FUZZ_CHECK(ResponderUid(table.rows[row].Uid));
        FUZZ_CHECK(table.rows[row].PortAddress <= 0x7FFF);
    }
    return 0;
}
