#pragma once
// The one structure the receive thread and the GUI thread share: a preallocated ring of
// datagram slots (bytes, sender, arrival time). One thread fills, the other empties, in
// arrival order; nothing is allocated after construction.

#include "artnet/ArtNetPacket.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace artnet {

// No initialisers: the ring's memory is touched only as datagrams arrive.
struct ReceivedDatagram {
    std::uint32_t length;   // bytes kept, at most kRxBufferSize (longer ones are cut)
    std::uint32_t fromIpv4; // sender, host byte order
    std::uint16_t fromPort;
    std::int64_t arrivalNs; // steady clock when the receive thread took it
    std::array<std::uint8_t, kRxBufferSize> bytes;

    std::span<const std::uint8_t> Bytes() const { return {bytes.data(), length}; }
};

class ReceiveRing {
public:
    explicit ReceiveRing(std::size_t capacity); // rounded up to a power of two
    std::size_t Capacity() const { return mask_ + 1; }

    // --- receive thread ---
    // Free slots in one contiguous run from the next write position, at most `max`.
    std::span<ReceivedDatagram> FreeRun(std::size_t max);
    void Publish(std::size_t count); // the first `count` slots of FreeRun are filled
    void CountDropped(std::uint64_t count) { dropped_.fetch_add(count, std::memory_order_relaxed); }

    // --- GUI thread ---
    const ReceivedDatagram* Front() const; // oldest unread datagram, or null
    void Pop();

    // --- either thread ---
    std::size_t Waiting() const;
    std::size_t HighWater() const { return highWater_.load(std::memory_order_relaxed); }
    std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::unique_ptr<ReceivedDatagram[]> slots_;
    std::size_t mask_;
    // Monotonic counters; the slot is counter & mask_. Each on its own cache line.
    alignas(64) std::atomic<std::uint64_t> written_{0};
    alignas(64) std::atomic<std::uint64_t> read_{0};
    alignas(64) std::atomic<std::size_t> highWater_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace artnet
