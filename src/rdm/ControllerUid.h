#pragma once
// The tool's own RDM UID, the source of every request it sends and the destination of every
// answer it takes. Each installation has its own, so two copies on one network do not take
// each other's answers. Plain C++, no Qt.

#include <cstdint>
#include <optional>
#include <string_view>

namespace rdm {

// The UID in use; until SetControllerUid, the one ControllerUidFromSeed("") gives.
std::uint64_t ControllerUid();
void SetControllerUid(std::uint64_t uid);

// A UID in the prototype manufacturer range of E1.20 (7FF0 to 7FFF) drawn from a seed that
// differs per installation; the device part is never 0 nor FFFFFFFF (broadcast).
std::uint64_t ControllerUidFromSeed(std::string_view seed);

// "7FF3:0012ABCD" (hex, a colon between the parts): a UID of the prototype range that is no
// broadcast; nullopt for anything else.
std::optional<std::uint64_t> ParseControllerUid(std::string_view text);

} // namespace rdm
