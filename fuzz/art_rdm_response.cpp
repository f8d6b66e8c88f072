// An ArtRdm response into the real window, through its receive dispatch, after the RDM page
// sent GET DEVICE_INFO to one of two listed responders. The parser never reads past the
// datagram or its stated length; what the page takes into a row is, judged from the bytes
// alone, a whole E1.20 ACK to that request; the other responder's row never changes.

#include "FuzzCheck.h"
#include "FuzzWindow.h"
#include "rdm/ArtTod.h"
#include "rdm/ControllerUid.h"
#include "rdm/PatchListFile.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmPage.h"
#include "rdm/RdmResponseCheck.h"
#include "rdm/RdmUidList.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
std::uint8_t At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset < d.size() ? d[offset] : 0;
}
std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t offset) {
    return static_cast<std::uint16_t>(At(d, offset) << 8 | At(d, offset + 1));
}

constexpr std::uint64_t kAsked = 0x12AB000000C5ull;
constexpr std::uint64_t kOther = 0x4E4700000001ull;
constexpr std::uint16_t kUnchanged = 0x7A7A; // footprint and start of the rows before

// The structure of an E1.20 response, worked out here from the bytes.
void CheckWholeResponse(std::span<const std::uint8_t> d) {
    FUZZ_CHECK(d.size() >= rdm::kParameterDataOffset);
    FUZZ_CHECK(d[rdm::kSubStartOffset] == 0x01);
    const std::size_t length = d[rdm::kMessageLengthOffset];
    const std::size_t pdl = d[rdm::kPdlOffset];
    FUZZ_CHECK(length == 24 + pdl);
    // Sub-start code to the end of the data is length - 1 bytes, the checksum follows.
    const std::size_t checksumAt = rdm::kSubStartOffset + length - 1;
    FUZZ_CHECK(checksumAt + 2 <= d.size());
    unsigned sum = 0xCC;
    for (std::size_t i = rdm::kSubStartOffset; i < checksumAt; ++i)
        sum += d[i];
    FUZZ_CHECK((sum & 0xFFFF) == U16(d, checksumAt));
    const std::uint8_t commandClass = d[rdm::kCommandClassOffset];
    FUZZ_CHECK(commandClass == 0x21 || commandClass == 0x31);
    const std::uint8_t type = d[rdm::kPortIdOffset];
    FUZZ_CHECK(type <= 3);
    if (type == 0 && commandClass == 0x21) {
        const std::uint16_t pid = U16(d, rdm::kPidOffset);
        if (pid == rdm::kPidDeviceInfo)
            FUZZ_CHECK(pdl == 19);
        if (pid == rdm::kPidDeviceLabel || pid == rdm::kPidManufacturerLabel ||
            pid == rdm::kPidDeviceModelDescription)
            FUZZ_CHECK(pdl <= 32);
        if (pid == rdm::kPidDmxPersonalityDescription)
            FUZZ_CHECK(pdl >= 3 && pdl <= 35);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> d = fuzzcheck::Bytes(data, size);

    // The parser alone: nothing past the datagram or past the stated length.
    const rdm::RdmResponse response = rdm::ParseRdmResponse(d);
    FUZZ_CHECK(response.commandClass == At(d, rdm::kCommandClassOffset));
    FUZZ_CHECK(response.pdl == At(d, rdm::kPdlOffset));
    FUZZ_CHECK(response.data.size() <= response.pdl);
    if (!response.data.empty()) {
        FUZZ_CHECK(response.data.data() >= d.data());
        FUZZ_CHECK(response.data.data() + response.data.size() <= d.data() + d.size());
    }
    const std::string_view label = rdm::LabelText(response.data);
    FUZZ_CHECK(label.size() <= response.data.size());
    const std::string_view cut = rdm::CutUtf8(label, rdm::kMaxLabelLength);
    FUZZ_CHECK(cut.size() <= rdm::kMaxLabelLength && label.substr(0, cut.size()) == cut);
    if (rdm::CheckRdmResponse(d) == rdm::ResponseFault::None)
        CheckWholeResponse(d);

    // The page: GET DEVICE_INFO was sent to the first of two listed responders; the response
    // goes into the real window through its receive dispatch.
    TForm1& window = fuzzwindow::Window();
    RdmPage& page = window.rdm();
    const patch::PatchRow listed[] = {{kAsked, kUnchanged, kUnchanged, 1},
                                      {kOther, kUnchanged, kUnchanged, 1}};
    page.TakeLoadedList(listed);
    std::array<std::uint8_t, rdm::kArtRdmLength> request{};
    rdm::BeginRdmFrame(request, kAsked, 1, 0);
    rdm::WriteRdmCommand(request, rdm::kGetCommand, rdm::kPidDeviceInfo, {});
    rdm::FinishRdmFrame(request);
    page.SentRequests.Sent(request, page.clock());
    const rdm::UidTable& table = page.RdmUidList;
    const rdm::UidRow before[] = {table.rows[0], table.rows[1]};
    if (!fuzzwindow::Deliver(d))
        return 0;
    const bool artRdm =
        d.size() >= 12 && std::memcmp(d.data(), "Art-Net", 8) == 0 && d[8] == 0x00 && d[9] == 0x83;
    if (!artRdm)
        return 0; // an ArtTodData, say, may list responders: not this target's subject

    // Taken: the asked responder's row holds what it reported. Judged from the bytes alone,
    // only a whole ACK to that very request, ProtVer 14 or later, may be taken.
    const auto same = [](const rdm::UidRow& a, const rdm::UidRow& b) {
        return a.Uid == b.Uid && a.Footprint == b.Footprint && a.StartAddress == b.StartAddress;
    };
    FUZZ_CHECK(table.count == 2);
    FUZZ_CHECK(same(table.rows[1], before[1]));
    if (same(table.rows[0], before[0]))
        return 0;
    FUZZ_CHECK((d[10] << 8 | d[11]) >= 14); // ProtVer, big-endian
    CheckWholeResponse(d);
    FUZZ_CHECK(rdm::ReadUid(d, rdm::kDestinationUidOffset) == rdm::ControllerUid());
    FUZZ_CHECK(rdm::ReadUid(d, rdm::kSourceUidOffset) == kAsked && d[rdm::kTransactionOffset] == 0);
    FUZZ_CHECK(d[rdm::kCommandClassOffset] == rdm::kGetCommandResponse);
    FUZZ_CHECK(U16(d, rdm::kPidOffset) == rdm::kPidDeviceInfo);
    FUZZ_CHECK(d[rdm::kPortIdOffset] == rdm::kResponseAck && d[rdm::kPdlOffset] == 19);
    FUZZ_CHECK(table.rows[0].Footprint == U16(d, rdm::kParameterDataOffset + 10));
    return 0;
}
