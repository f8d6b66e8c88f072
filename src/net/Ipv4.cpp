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

std::optional<std::uint32_t> ParseDottedDecimal(std::string_view text) {
    std::uint32_t address = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        address = address << 8 | value;
    }
    if (pos != text.size())
        return std::nullopt;
    return address;
}

std::string FormatDotted(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
           std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

namespace {
bool IsLoopback(const AdapterAddress& entry) {
    const std::optional<std::uint32_t> address = ParseDotted(entry.address);
    return entry.loopback || (address && (*address >> 24) == 127);
}
} // namespace

AdapterLists BuildAdapterLists(const std::vector<AdapterAddress>& addresses) {
    AdapterLists lists;
    std::vector<AdapterAddress> ordered;
    for (const bool loopback : {false, true})
        for (const AdapterAddress& entry : addresses)
            if (IsLoopback(entry) == loopback) {
                ordered.push_back(entry);
                ordered.back().loopback = loopback;
            }
    int n = 0;
    for (const AdapterAddress& entry : ordered) {
        const std::optional<std::uint32_t> address = ParseDotted(entry.address);
        const std::optional<std::uint32_t> mask = ParseDotted(entry.mask);
        if (entry.address == "0.0.0.0" || !address || !mask)
            continue;
        ++n;
        lists.entries.push_back(entry);
        lists.logLines.push_back("network card:" + std::to_string(n));
        lists.logLines.push_back("IP Addr:" + entry.address);
        lists.logLines.push_back("MASK Addr:" + entry.mask);
        lists.sendItems.push_back(FormatDotted(BroadcastAddress(*address, *mask)));
        lists.ipItems.push_back("Host Address:" + entry.address + " NetMask:" + entry.mask);
    }
    return lists;
}

std::int32_t ChooseAdapter(const std::vector<AdapterAddress>& listed, const SavedAdapter& saved) {
    const auto count = static_cast<std::int32_t>(listed.size());
    if (!saved.address.empty())
        for (std::int32_t i = 0; i < count; ++i)
            if (listed[static_cast<std::size_t>(i)].address == saved.address)
                return i;
    if (saved.index && *saved.index >= 0 && *saved.index < count)
        return *saved.index;
    for (std::int32_t i = 0; i < count; ++i)
        if (!listed[static_cast<std::size_t>(i)].loopback && listed[static_cast<std::size_t>(i)].up)
            return i;
    return 0;
}

bool AnyRealAdapterUp(const std::vector<AdapterAddress>& listed) {
    for (const AdapterAddress& entry : listed)
        if (!entry.loopback && entry.up)
            return true;
    return false;
}

std::uint32_t SubnetMaskOf(std::uint32_t broadcast, const std::vector<AdapterAddress>& listed) {
    for (const AdapterAddress& entry : listed) {
        const std::optional<std::uint32_t> address = ParseDotted(entry.address);
        const std::optional<std::uint32_t> mask = ParseDotted(entry.mask);
        if (address && mask && BroadcastAddress(*address, *mask) == broadcast)
            return *mask;
    }
    std::uint32_t host = 0;
    while (host != 0xFFFFFFFFu && (broadcast & (host << 1 | 1)) == (host << 1 | 1))
        host = host << 1 | 1;
    return ~host;
}

} // namespace net
