#pragma once
// The real main window for the datagram targets: made once per process, offscreen, listing
// loopback only, its files in a scratch folder and no tick. A datagram goes in through the
// window's receive dispatch, as the endpoint hands it over, so what is fuzzed is what runs.

#include "app/TForm1.h"

#include <cstdint>
#include <span>

namespace fuzzwindow {

TForm1& Window();

// Hands the datagram to the window from a node on loopback; false when it is longer than any
// the endpoint hands over (the receive buffer), which the target then skips.
bool Deliver(std::span<const std::uint8_t> datagram);

} // namespace fuzzwindow
