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
// "a.b.c.d" of 1 to 3 decimal digits each, 0..255, where leading zeros are decimal too
// ("192.168.001.020" is 192.168.1.20): what a technician means when typing one.
std::optional<std::uint32_t> ParseDottedDecimal(std::string_view text);

// Each octet of the address OR the inverted octet of the mask.
constexpr std::uint32_t BroadcastAddress(std::uint32_t address, std::uint32_t mask) {
    return address | ~mask;
}

struct AdapterAddress {
    std::string address; // dotted
    std::string mask;    // dotted
    bool loopback = false;
    bool up = true; // the link is up (cable in, Wi-Fi joined)
};

struct AdapterLists {
    std::vector<AdapterAddress> entries; // what is listed, in list order
    std::vector<std::string> logLines;   // "network card:", "IP Addr:", "MASK Addr:" per entry
    std::vector<std::string> ipItems;    // "Host Address:<address> NetMask:<mask>"
    std::vector<std::string> sendItems;  // broadcast address of the same entry
};

// One entry per address: real adapters in the given order, then loopback addresses (a search
// there finds nothing on a show site). "0.0.0.0" and texts that are not addresses are left out.
AdapterLists BuildAdapterLists(const std::vector<AdapterAddress>& addresses);

// The saved index when it names an entry, else 0 (a negative index counts as too large).
constexpr std::int32_t SelectAdapter(std::int32_t saved, std::size_t count) {
    return static_cast<std::uint32_t>(saved) < count ? saved : 0;
}

// The entry to select at start-up: the saved address where it is still listed (an adapter
// plugged in later moves indexes, not addresses), else the saved index where it names an entry,
// else the first real adapter that is up, else entry 0.
struct SavedAdapter {
    std::string address;               // empty: none saved
    std::optional<std::int32_t> index; // none saved
};
std::int32_t ChooseAdapter(const std::vector<AdapterAddress>& listed, const SavedAdapter& saved);

// True when some listed adapter other than loopback is up.
bool AnyRealAdapterUp(const std::vector<AdapterAddress>& listed);

// The mask of the subnet whose broadcast address is `broadcast`: the listed adapter's mask when
// one has that broadcast address, else the trailing one bits of the address itself.
std::uint32_t SubnetMaskOf(std::uint32_t broadcast, const std::vector<AdapterAddress>& listed);

} // namespace net
