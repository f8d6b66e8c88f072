#include "rdm/RdmFrame.h"

#include "artnet/ArtNetPacket.h"
#include "rdm/ArtTod.h"
#include "rdm/ControllerUid.h"

#include <algorithm>

namespace rdm {

namespace {
std::uint8_t ByteAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return offset < bytes.size() ? bytes[offset] : 0;
}
std::uint16_t U16At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(ByteAt(bytes, offset) << 8 | ByteAt(bytes, offset + 1));
}
} // namespace

void BeginRdmFrame(std::span<std::uint8_t> buffer, std::uint64_t destination,
                   std::uint16_t portAddress, std::uint8_t transaction) {
    artnet::BeginPacket(buffer, kArtRdmLength, artnet::OpRdm);
    buffer[kRdmVerOffset] = kRdmVerE120;
    buffer[kArtRdmNetOffset] = static_cast<std::uint8_t>((portAddress >> 8) & 0x7F);
    buffer[kArtRdmCommandOffset] = 0;
    buffer[kArtRdmAddressOffset] = static_cast<std::uint8_t>(portAddress & 0xFF);
    buffer[kSubStartOffset] = kSubStartCode;
    WriteUid(buffer, kDestinationUidOffset, destination);
    WriteUid(buffer, kSourceUidOffset, ControllerUid());
    buffer[kTransactionOffset] = transaction;
    buffer[kPortIdOffset] = 1;
    buffer[kMessageCountOffset] = 0;
    artnet::WriteU16BigEndian(buffer, kSubDeviceOffset, 0);
}

void WriteRdmCommand(std::span<std::uint8_t> buffer, std::uint8_t commandClass, std::uint16_t pid,
                     std::span<const std::uint8_t> data) {
    const std::size_t pdl = std::min(data.size(), kMaxPdl);
    buffer[kCommandClassOffset] = commandClass;
    artnet::WriteU16BigEndian(buffer, kPidOffset, pid);
    buffer[kPdlOffset] = static_cast<std::uint8_t>(pdl);
    std::copy_n(data.begin(), pdl, buffer.begin() + kParameterDataOffset);
}

std::size_t FinishRdmFrame(std::span<std::uint8_t> buffer) {
    const std::size_t pdl = std::min<std::size_t>(buffer[kPdlOffset], kMaxPdl);
    buffer[kPdlOffset] = static_cast<std::uint8_t>(pdl);
    buffer[kMessageLengthOffset] = static_cast<std::uint8_t>(24 + pdl);
    const std::size_t end = kParameterDataOffset + pdl;
    const std::uint16_t sum = RdmChecksum(buffer.subspan(kSubStartOffset, end - kSubStartOffset));
    artnet::WriteU16BigEndian(buffer, end, sum);
    return end + 2;
}

std::uint16_t RdmChecksum(std::span<const std::uint8_t> messageFromSubStart) {
    std::uint16_t sum = kStartCode;
    for (std::uint8_t b : messageFromSubStart)
        sum = static_cast<std::uint16_t>(sum + b);
    return sum;
}

RdmResponse ParseRdmResponse(std::span<const std::uint8_t> datagram) {
    RdmResponse response;
    response.commandClass = ByteAt(datagram, kCommandClassOffset);
    response.pid = U16At(datagram, kPidOffset);
    response.pdl = ByteAt(datagram, kPdlOffset);
    if (datagram.size() > kParameterDataOffset) {
        const std::size_t inside = datagram.size() - kParameterDataOffset;
        response.data =
            datagram.subspan(kParameterDataOffset, std::min<std::size_t>(response.pdl, inside));
    }
    return response;
}

DeviceInfo DecodeDeviceInfo(std::span<const std::uint8_t> data) {
    DeviceInfo info;
    info.productCategory = U16At(data, 4);
    info.footprint = U16At(data, 10);
    info.currentPersonality = ByteAt(data, 12);
    info.personalityCount = ByteAt(data, 13);
    info.startAddress = U16At(data, 14);
    return info;
}

PersonalityDescription DecodePersonalityDescription(std::span<const std::uint8_t> data) {
    return {ByteAt(data, 0), U16At(data, 1)};
}

std::uint16_t StartIndexFromReported(std::uint16_t reported) {
    return reported > 0 ? static_cast<std::uint16_t>(reported - 1) : 0;
}

std::uint16_t ClampStartAddress(std::int64_t address) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(address, 1, 512));
}

std::string_view LabelText(std::span<const std::uint8_t> data) {
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    return {reinterpret_cast<const char*>(data.data()),
            static_cast<std::size_t>(end - data.begin())};
}

std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // Step back over continuation bytes to the start of the character that does not fit.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

const char* ProductCategoryText(std::uint16_t code) {
    struct Entry {
        std::uint16_t code;
        const char* text;
    };
    static constexpr Entry ProductCategoryTable[] = {
        {0x0101, "Fixed Fixture"}, {0x0102, "Moving Head"}, {0x0103, "Scanner"},
        {0x0300, "Projector"},     {0x0401, "Fog & Haze"},  {0x0501, "Dimmer"},
        {0x0502, "CFL Dimmer"},    {0x0504, "Switch"},      {0x0509, "LED Dimmer"},
    };
    for (const Entry& entry : ProductCategoryTable)
        if (entry.code == code)
            return entry.text;
    return "/";
}

} // namespace rdm
