#include "artnet/ReceiveRing.h"

#include <algorithm>
#include <bit>

namespace artnet {

ReceiveRing::ReceiveRing(std::size_t capacity)
    : slots_(new ReceivedDatagram[std::bit_ceil(std::max<std::size_t>(capacity, 2))]),
      mask_(std::bit_ceil(std::max<std::size_t>(capacity, 2)) - 1) {}

std::span<ReceivedDatagram> ReceiveRing::FreeRun(std::size_t max) {
    const std::uint64_t written = written_.load(std::memory_order_relaxed);
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    const std::size_t free = Capacity() - static_cast<std::size_t>(written - read);
    const std::size_t start = static_cast<std::size_t>(written) & mask_;
    const std::size_t toEnd = Capacity() - start;
    return {slots_.get() + start, std::min({free, toEnd, max})};
}

void ReceiveRing::Publish(std::size_t count) {
    const std::uint64_t written = written_.load(std::memory_order_relaxed) + count;
    written_.store(written, std::memory_order_release);
    const auto waiting = static_cast<std::size_t>(written - read_.load(std::memory_order_relaxed));
    if (waiting > highWater_.load(std::memory_order_relaxed))
        highWater_.store(waiting, std::memory_order_relaxed);
}

const ReceivedDatagram* ReceiveRing::Front() const {
    const std::uint64_t read = read_.load(std::memory_order_relaxed);
    if (read == written_.load(std::memory_order_acquire))
        return nullptr;
    return &slots_[static_cast<std::size_t>(read) & mask_];
}

void ReceiveRing::Pop() {
    read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

std::size_t ReceiveRing::Waiting() const {
    return static_cast<std::size_t>(written_.load(std::memory_order_acquire) -
                                    read_.load(std::memory_order_acquire));
}

} // namespace artnet
