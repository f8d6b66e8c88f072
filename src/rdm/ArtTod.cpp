#include "rdm/ArtTod.h"

#include "artnet/ArtNetPacket.h"

#include <algorithm>

namespace rdm {

namespace {
std::uint8_t ByteAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return offset < bytes.size() ? bytes[offset] : 0;
}
} // namespace

std::size_t BuildTodControl(std::span<std::uint8_t> buffer, std::uint16_t portAddress,
                            std::uint8_t command) {
    artnet::BeginPacket(buffer, kTodControlLength, artnet::OpTodControl);
    buffer[kTodControlNetOffset] = static_cast<std::uint8_t>((portAddress >> 8) & 0x7F);
    buffer[kTodControlCommandOffset] = command;
    buffer[kTodControlAddressOffset] = static_cast<std::uint8_t>(portAddress & 0xFF);
    return kTodControlLength;
}

std::uint64_t ReadUid(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint64_t uid = 0;
    for (std::size_t i = 0; i < kUidSize; ++i)
        uid = (uid << 8) | ByteAt(bytes, offset + i);
    return uid;
}

void WriteUid(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t uid) {
    for (std::size_t i = 0; i < kUidSize; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(uid >> (8 * (kUidSize - 1 - i)));
}

TodData ParseTodData(std::span<const std::uint8_t> datagram) {
    TodData tod;
    tod.port = ByteAt(datagram, kTodDataPortOffset);
    tod.bindIndex = ByteAt(datagram, kTodDataBindIndexOffset);
    tod.commandResponse = ByteAt(datagram, kTodDataCommandResponseOffset);
    tod.uidTotal = static_cast<std::uint16_t>(ByteAt(datagram, kTodDataUidTotalOffset) << 8 |
                                              ByteAt(datagram, kTodDataUidTotalOffset + 1));
    tod.blockCount = ByteAt(datagram, kTodDataBlockCountOffset);
    tod.portAddress =
        static_cast<std::uint16_t>(((ByteAt(datagram, kTodDataNetOffset) & 0x7F) << 8) |
                                   ByteAt(datagram, kTodDataAddressOffset));
    tod.uidCount = ByteAt(datagram, kTodDataUidCountOffset);
    const std::size_t room = datagram.size() > kTodDataUidsOffset
                                 ? (datagram.size() - kTodDataUidsOffset) / kUidSize
                                 : 0;
    tod.uidsPresent = std::min<std::size_t>(tod.uidCount, room);
    for (std::size_t i = 0; i < tod.uidsPresent; ++i)
        tod.uids[i] = ReadUid(datagram, kTodDataUidsOffset + kUidSize * i);
    return tod;
}

} // namespace rdm
