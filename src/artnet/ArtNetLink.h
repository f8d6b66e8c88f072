#pragma once
// The shared transmit and receive buffers, the ArtDmx sequence and the start-up banner flag.
// Plain C++: the window owns one and hands it to every sender and handler.

#include "artnet/ArtNetPacket.h"

#include <array>
#include <cstdint>
#include <span>

namespace artnet {

class ArtNetLink {
public:
    std::array<std::uint8_t, kTxBufferSize> ArtNetTxBuffer{};
    std::array<std::uint8_t, kRxBufferSize> ArtNetRxBuffer{};
    std::size_t rxLength = 0; // length of the datagram now in ArtNetRxBuffer
    // Shared by ArtDmx, OpIapStart and OpIapData. Runs 1..255 and wraps to 1: in ArtDmx a
    // Sequence of 0 means "sequencing off", so a receiver would stop reordering on it.
    std::uint8_t ArtDmxSequence = 1;
    bool bannerWritten = false;

    struct Received {
        bool writeBanner; // true for the first non-empty datagram of the run
        Route route;
    };

    // Copies a datagram into ArtNetRxBuffer (cut to 1501 bytes), zeroes the rest so a handler
    // never reads bytes of an earlier datagram, and says where it goes. Empty: Route::Drop,
    // and it does not count for the banner.
    Received Receive(std::span<const std::uint8_t> datagram);

    std::span<const std::uint8_t> RxDatagram() const { return {ArtNetRxBuffer.data(), rxLength}; }
    std::span<std::uint8_t> Tx() { return ArtNetTxBuffer; }

    // The value to write into byte 12; the counter moves on after the send.
    std::uint8_t TakeSequence() {
        const std::uint8_t value = ArtDmxSequence == 0 ? 1 : ArtDmxSequence;
        ArtDmxSequence = value == 255 ? 1 : static_cast<std::uint8_t>(value + 1);
        return value;
    }
};

} // namespace artnet
