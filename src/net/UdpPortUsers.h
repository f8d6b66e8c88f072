#pragma once
// Who else receives on a UDP port of this machine: the system's socket tables
// (/proc/net/udp and /proc/net/udp6) list every bound socket with its local port. Another
// socket on the Art-Net port may take replies addressed to this tool. Plain C++ over the
// tables' text.

#include <cstdint>
#include <string_view>

namespace net {

// The number of sockets in one table ("sl local_address rem_address st ..." lines, the local
// port in hexadecimal after the colon) bound to `port`. Lines that do not parse are skipped.
int CountUdpSocketsOnPort(std::string_view table, std::uint16_t port);

// The same over the system's two tables; -1 when neither can be read.
int UdpSocketsOnPort(std::uint16_t port);

} // namespace net
