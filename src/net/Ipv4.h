#pragma once
// Dotted IPv4 addresses, directed broadcast addresses and the adapter lists built from them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// "a.b.c.d", each part 0..255 in decimal, first octet in the high byte.
std::optional<std::uint32_t> ParseDotted(std::string_view text);
std::string FormatDotted(std::uint32_t address);

// Each octet of the address OR the inverted octet of the mask.
constexpr std::uint32_t BroadcastAddress(std::uint32_t address, std::uint32_t mask) {
    return address | ~mask;
}

struct AdapterAddress {
    std::string address; // dotted
    std::string mask;    // dotted
};

struct AdapterLists {
    std::vector<std::string> logLines;  // "network card:", "IP Addr:", "MASK Addr:" per entry
    std::vector<std::string> ipItems;   // "Host Address:<address> NetMask:<mask>"
    std::vector<std::string> sendItems; // broadcast address of the same entry
};

// One entry per address in the given order; "0.0.0.0" and texts that are not addresses are
// left out.
AdapterLists BuildAdapterLists(const std::vector<AdapterAddress>& addresses);

// The saved index when it names an entry, else 0 (a negative index counts as too large).
constexpr std::int32_t SelectAdapter(std::int32_t saved, std::size_t count) {
    return static_cast<std::uint32_t>(saved) < count ? saved : 0;
}

} // namespace net
