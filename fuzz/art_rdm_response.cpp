// An ArtRdm response as the RDM page receives it: through the receive buffer, checked against
// its own framing, against the request that was sent and against the responder table, and
// only then decoded into the row of the responder that sent it. What passes is a whole E1.20
// response to that request, taken once.

#include "FuzzCheck.h"
#include "artnet/ArtNetLink.h"
#include "rdm/ArtTod.h"
#include "rdm/ControllerUid.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmResponseCheck.h"
#include "rdm/RdmUidList.h"

#include <algorithm>
#include <array>

namespace {
std::uint8_t At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset < d.size() ? d[offset] : 0;
}
std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t offset) {
    return static_cast<std::uint16_t>(At(d, offset) << 8 | At(d, offset + 1));
}

constexpr std::uint64_t kAsked = 0x12AB000000C5ull;
constexpr std::uint64_t kOther = 0x4E4700000001ull;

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
    static artnet::ArtNetLink link;
    const artnet::ArtNetLink::Received received = link.Receive(fuzzcheck::Bytes(data, size));
    const std::span<const std::uint8_t> d = link.RxDatagram();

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

    // The page: GET DEVICE_INFO was sent to one of two known responders.
    std::array<std::uint8_t, rdm::kArtRdmLength> request{};
    rdm::BeginRdmFrame(request, kAsked, 1, 0);
    rdm::WriteRdmCommand(request, rdm::kGetCommand, rdm::kPidDeviceInfo, {});
    rdm::FinishRdmFrame(request);
    rdm::RdmRequestLog sent;
    const auto now = rdm::RdmRequestLog::Clock::time_point{} + std::chrono::seconds(10);
    sent.Sent(request, now);
    rdm::UidTable table;
    table.Append(kAsked, 1);
    table.Append(kOther, 1);

    // Dispatch checks the Art-Net header and ProtVer, the page the RDM message.
    const bool dispatched = received.route == artnet::Route::Rdm && !artnet::ProtVerProblem(d);
    const rdm::ResponseFault fault = rdm::CheckRdmResponse(d);
    if (fault == rdm::ResponseFault::None)
        CheckWholeResponse(d);
    const bool matched = dispatched && fault == rdm::ResponseFault::None &&
                         sent.Match(d, now) == rdm::ResponseFault::None;
    const std::uint64_t source = rdm::ReadUid(d, rdm::kSourceUidOffset);
    if (matched) {
        FUZZ_CHECK(d[artnet::kProtVerHiOffset] == 0 && d[artnet::kProtVerLoOffset] >= 14);
        FUZZ_CHECK(rdm::ReadUid(d, rdm::kDestinationUidOffset) == rdm::ControllerUid());
        FUZZ_CHECK(source == kAsked && d[rdm::kTransactionOffset] == 0);
        FUZZ_CHECK(d[rdm::kCommandClassOffset] == rdm::kGetCommandResponse);
        FUZZ_CHECK(U16(d, rdm::kPidOffset) == rdm::kPidDeviceInfo);
        // An answer is taken once.
        FUZZ_CHECK(sent.Match(d, now) != rdm::ResponseFault::None);
    }
    const int row = table.Find(source);
    if (matched && row >= 0 && d[rdm::kPortIdOffset] == rdm::kResponseAck) {
        FUZZ_CHECK(response.data.size() == 19);
        const rdm::DeviceInfo info = rdm::DecodeDeviceInfo(response.data);
        table.rows[static_cast<std::size_t>(row)].Footprint = info.footprint;
        table.rows[static_cast<std::size_t>(row)].StartAddress =
            rdm::StartIndexFromReported(info.startAddress);
        (void)rdm::ProductCategoryText(info.productCategory);
        (void)rdm::UidLabel(static_cast<std::size_t>(row),
                            table.rows[static_cast<std::size_t>(row)]);
    }
    return 0;
}
