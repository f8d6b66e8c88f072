#include "artnet/ArtNetLink.h"

#include <algorithm>

namespace artnet {

ArtNetLink::Received ArtNetLink::Receive(std::span<const std::uint8_t> datagram) {
    const std::size_t length = std::min(datagram.size(), ArtNetRxBuffer.size());
    std::copy_n(datagram.begin(), length, ArtNetRxBuffer.begin());
    std::fill(ArtNetRxBuffer.begin() + length, ArtNetRxBuffer.end(), std::uint8_t{0});
    rxLength = length;
    if (length == 0)
        return {false, Route::Drop};
    const bool banner = !bannerWritten;
    bannerWritten = true;
    return {banner, RouteDatagram(RxDatagram())};
}

} // namespace artnet
