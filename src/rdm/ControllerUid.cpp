#include "rdm/ControllerUid.h"

#include <charconv>

namespace rdm {

namespace {

constexpr std::uint64_t kPrototypeFirst = 0x7FF0;
constexpr std::uint64_t kPrototypeLast = 0x7FFF;

std::uint32_t Fnv1a(std::string_view text, std::uint32_t hash) {
    for (const char c : text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

bool Usable(std::uint64_t uid) {
    const std::uint64_t maker = uid >> 32;
    const std::uint64_t device = uid & 0xFFFFFFFFull;
    return maker >= kPrototypeFirst && maker <= kPrototypeLast && device != 0 &&
           device != 0xFFFFFFFFull;
}

std::uint64_t& Current() {
    static std::uint64_t uid = ControllerUidFromSeed({});
    return uid;
}

} // namespace

std::uint64_t ControllerUid() {
    return Current();
}

void SetControllerUid(std::uint64_t uid) {
    if (Usable(uid))
        Current() = uid;
}

std::uint64_t ControllerUidFromSeed(std::string_view seed) {
    const std::uint32_t device = Fnv1a(seed, 2166136261u);
    const std::uint32_t maker = Fnv1a(seed, device);
    std::uint64_t uid = ((kPrototypeFirst + (maker & 0x0F)) << 32) | device;
    if (device == 0 || device == 0xFFFFFFFFu)
        uid = (uid & ~0xFFFFFFFFull) | 1;
    return uid;
}

std::optional<std::uint64_t> ParseControllerUid(std::string_view text) {
    if (text.size() != 13 || text[4] != ':')
        return std::nullopt;
    std::uint64_t maker = 0;
    std::uint64_t device = 0;
    const auto hex = [](std::string_view part, std::uint64_t& value) {
        const auto [end, error] =
            std::from_chars(part.data(), part.data() + part.size(), value, 16);
        return error == std::errc{} && end == part.data() + part.size();
    };
    if (!hex(text.substr(0, 4), maker) || !hex(text.substr(5), device))
        return std::nullopt;
    const std::uint64_t uid = maker << 32 | device;
    return Usable(uid) ? std::optional<std::uint64_t>(uid) : std::nullopt;
}

} // namespace rdm
