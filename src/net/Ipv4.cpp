#include "net/Ipv4.h"

#include <charconv>

namespace net {

std::optional<std::uint32_t> ParseDotted(std::string_view text) {
    std::uint32_t address = 0;
    const char* p = text.data();
    const char* const end = text.data() + text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.')
                return std::nullopt;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9')
            return std::nullopt;
        if (*p == '0' && end - p > 1 && p[1] >= '0' && p[1] <= '9') // no octal-looking parts
            return std::nullopt;
        unsigned value = 0;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc() || value > 255)
            return std::nullopt;
        address = address << 8 | value;
        p = next;
    }
    if (p != end)
        return std::nullopt;
    return address;
}

std::string FormatDotted(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
           std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

AdapterLists BuildAdapterLists(const std::vector<AdapterAddress>& addresses) {
    AdapterLists lists;
    int n = 0;
    for (const AdapterAddress& entry : addresses) {
        const std::optional<std::uint32_t> address = ParseDotted(entry.address);
        const std::optional<std::uint32_t> mask = ParseDotted(entry.mask);
        if (entry.address == "0.0.0.0" || !address || !mask)
            continue;
        ++n;
        lists.logLines.push_back("network card:" + std::to_string(n));
        lists.logLines.push_back("IP Addr:" + entry.address);
        lists.logLines.push_back("MASK Addr:" + entry.mask);
        lists.sendItems.push_back(FormatDotted(BroadcastAddress(*address, *mask)));
        lists.ipItems.push_back("Host Address:" + entry.address + " NetMask:" + entry.mask);
    }
    return lists;
}

} // namespace net
