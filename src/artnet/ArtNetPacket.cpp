#include "artnet/ArtNetPacket.h"

#include <algorithm>
#include <cstring>

namespace artnet {

namespace {
constexpr char kArtNetId[kIdSize] = {'A', 'r', 't', '-', 'N', 'e', 't', '\0'};
constexpr char kMadrixId[kIdSize] = {'M', 'a', 'd', 'r', 'i', 'x', 'N', '\0'};

bool HasId(std::span<const std::uint8_t> buffer, const char (&id)[kIdSize]) {
    return buffer.size() >= kIdSize && std::memcmp(buffer.data(), id, kIdSize) == 0;
}
} // namespace

void WriteArtNetHeader(std::span<std::uint8_t> buffer) {
    std::memcpy(buffer.data() + kIdOffset, kArtNetId, kIdSize);
}

std::uint8_t CheckArtNetHeader(std::span<const std::uint8_t> buffer) {
    if (HasId(buffer, kArtNetId))
        return static_cast<std::uint8_t>(HeaderKind::ArtNet);
    if (HasId(buffer, kMadrixId))
        return static_cast<std::uint8_t>(HeaderKind::Madrix);
    return static_cast<std::uint8_t>(HeaderKind::Other);
}

void BeginPacket(std::span<std::uint8_t> buffer, std::size_t length, std::uint16_t opcode) {
    std::fill_n(buffer.begin(), std::min(length, buffer.size()), std::uint8_t{0});
    WriteArtNetHeader(buffer);
    WriteU16LittleEndian(buffer, kOpCodeOffset, opcode);
    buffer[kProtVerHiOffset] = 0;
    buffer[kProtVerLoOffset] = kProtocolVersion;
}

std::uint16_t ReadOpCode(std::span<const std::uint8_t> buffer) {
    if (buffer.size() < kOpCodeOffset + 2)
        return 0;
    return static_cast<std::uint16_t>(buffer[kOpCodeOffset] | (buffer[kOpCodeOffset + 1] << 8));
}

void WriteU16BigEndian(std::span<std::uint8_t> buffer, std::size_t offset, std::uint16_t value) {
    buffer[offset] = static_cast<std::uint8_t>(value >> 8);
    buffer[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

void WriteU16LittleEndian(std::span<std::uint8_t> buffer, std::size_t offset, std::uint16_t value) {
    buffer[offset] = static_cast<std::uint8_t>(value & 0xFF);
    buffer[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::size_t BuildArtDmxLayout(std::span<std::uint8_t> buffer, std::uint16_t opcode,
                              std::uint8_t sequence, std::uint16_t universe,
                              std::span<const std::uint8_t> data) {
    const std::size_t dataLength = std::min(data.size(), kDmxMaxData);
    const std::size_t length = kDmxDataOffset + dataLength;
    BeginPacket(buffer, length, opcode);
    buffer[kDmxSequenceOffset] = sequence;
    buffer[kDmxPhysicalOffset] = 0;
    buffer[kDmxSubUniOffset] = static_cast<std::uint8_t>(universe & 0xFF);
    buffer[kDmxNetOffset] = static_cast<std::uint8_t>((universe >> 8) & 0x7F);
    WriteU16BigEndian(buffer, kDmxLengthOffset, static_cast<std::uint16_t>(dataLength));
    std::copy_n(data.begin(), dataLength, buffer.begin() + kDmxDataOffset);
    return length;
}

Route RouteDatagram(std::span<const std::uint8_t> datagram) {
    if (CheckArtNetHeader(datagram) != static_cast<std::uint8_t>(HeaderKind::ArtNet))
        return Route::Drop;
    switch (ReadOpCode(datagram)) {
    case OpPollReply:
        return Route::PollReply;
    case OpDmx:
    case OpNzs:
        return Route::Dmx;
    case OpTodData:
        return Route::TodData;
    case OpRdm:
        return Route::Rdm;
    case OpIpProgReply:
        return Route::IpProgReply;
    default:
        return Route::Drop;
    }
}

const char* ProtVerProblem(std::span<const std::uint8_t> datagram) {
    if (ReadOpCode(datagram) == OpPollReply)
        return nullptr;
    if (datagram.size() < kHeaderSize)
        return "shorter than its ProtVer";
    const unsigned version = datagram[kProtVerHiOffset] << 8 | datagram[kProtVerLoOffset];
    return version < kProtocolVersion ? "ProtVer below 14" : nullptr;
}

const char* OpCodeName(std::uint16_t opcode) {
    switch (opcode) {
    case OpPoll:
        return "ArtPoll";
    case OpPollReply:
        return "ArtPollReply";
    case OpDmx:
        return "ArtDmx";
    case OpNzs:
        return "ArtNzs";
    case OpAddress:
        return "ArtAddress";
    case OpTodData:
        return "ArtTodData";
    case OpTodControl:
        return "ArtTodControl";
    case OpRdm:
        return "ArtRdm";
    case OpIpProg:
        return "ArtIpProg";
    case OpIpProgReply:
        return "ArtIpProgReply";
    default:
        return "Art-Net";
    }
}

} // namespace artnet
