// An ArtRdm response as the RDM page receives it: through the receive buffer, parsed, and the
// parameter data of DEVICE_INFO, personality descriptions and labels decoded. The parameter
// data never reaches past the datagram or past its stated length.

#include "FuzzCheck.h"
#include "artnet/ArtNetLink.h"
#include "rdm/ArtTod.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmUidList.h"

#include <algorithm>

namespace {
std::uint8_t At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset < d.size() ? d[offset] : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static artnet::ArtNetLink link;
    link.Receive(fuzzcheck::Bytes(data, size));
    const std::span<const std::uint8_t> d = link.RxDatagram();
    const rdm::RdmResponse response = rdm::ParseRdmResponse(d);

    FUZZ_CHECK(response.commandClass == At(d, rdm::kCommandClassOffset));
    FUZZ_CHECK(response.pdl == At(d, rdm::kPdlOffset));
    FUZZ_CHECK(response.data.size() <= response.pdl);
    if (!response.data.empty()) {
        FUZZ_CHECK(response.data.data() >= d.data());
        FUZZ_CHECK(response.data.data() + response.data.size() <= d.data() + d.size());
    }

    // What the page takes from the parameter data.
    const rdm::DeviceInfo info = rdm::DecodeDeviceInfo(response.data);
    const rdm::PersonalityDescription description =
        rdm::DecodePersonalityDescription(response.data);
    const std::string_view label = rdm::LabelText(response.data);
    FUZZ_CHECK(label.size() <= response.data.size());
    FUZZ_CHECK(label.find('\0') == std::string_view::npos);
    const std::string_view cut = rdm::CutUtf8(label, rdm::kMaxLabelLength);
    FUZZ_CHECK(cut.size() <= rdm::kMaxLabelLength && label.substr(0, cut.size()) == cut);
    FUZZ_CHECK(rdm::ProductCategoryText(info.productCategory) != nullptr);
    (void)description;

    // The row a DEVICE_INFO answer fills: footprint and start address from the data.
    rdm::UidTable table;
    table.Append(rdm::ReadUid(d, rdm::kSourceUidOffset), 0);
    rdm::UidRow& row = table.rows[0];
    row.Footprint = info.footprint;
    row.StartAddress = rdm::StartIndexFromReported(info.startAddress);
    FUZZ_CHECK(row.StartAddress < 0xFFFF);
    (void)rdm::UidLabel(0, row);
    return 0;
}
