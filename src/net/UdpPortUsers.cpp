#include "net/UdpPortUsers.h"

#include "files/SafeSave.h"

#include <charconv>

namespace net {

namespace {

std::string_view NextField(std::string_view& line) {
    const std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(begin);
    const std::size_t end = line.find_first_of(" \t");
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

} // namespace

int CountUdpSocketsOnPort(std::string_view table, std::uint16_t port) {
    int count = 0;
    while (!table.empty()) {
        const std::size_t newline = table.find('\n');
        std::string_view line = table.substr(0, newline);
        table.remove_prefix(newline == std::string_view::npos ? table.size() : newline + 1);

        const std::string_view slot = NextField(line); // "0:" on socket lines, "sl" on the head
        if (slot.empty() || slot.back() != ':')
            continue;
        const std::string_view local = NextField(line); // address:port, both hexadecimal
        const std::size_t colon = local.rfind(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view portText = local.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(portText.data(), portText.data() + portText.size(), value, 16);
        if (error == std::errc() && end == portText.data() + portText.size() && value == port)
            ++count;
    }
    return count;
}

int UdpSocketsOnPort(std::uint16_t port) {
    int total = -1;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        // A generous cap: a line per socket, about 128 bytes each.
        const files::ReadResult read = files::ReadRegularFile(table, 16u << 20);
        if (read.status != files::ReadResult::Status::Ok)
            continue;
        total = (total < 0 ? 0 : total) + CountUdpSocketsOnPort(read.bytes, port);
    }
    return total;
}

} // namespace net
