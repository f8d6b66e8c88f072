// Intel HEX files as the network update loads them, into a small slot so that images larger
// than the slot are reached: a refused file leaves the slot as it was, and an accepted one
// never writes past the image it reports.

#include "FuzzCheck.h"
#include "firmware/FirmwareImage.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::size_t kSlotSize = 4096 + firmware::kCrcSize;
constexpr std::uint8_t kBefore = 0xA5;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcheck::ScratchFile file("image.HEX");
    static std::array<std::uint8_t, kSlotSize> slot;
    slot.fill(kBefore);
    file.Write(fuzzcheck::Bytes(data, size));

    std::size_t logged = 0;
    const firmware::HexResult result = firmware::HexFileCheck(
        file.path(), slot, [&](std::string_view text) { logged += text.size(); });

    FUZZ_CHECK(result.opened);
    const auto untouchedFrom = [&](std::size_t from) {
        return std::all_of(slot.begin() + static_cast<std::ptrdiff_t>(from), slot.end(),
                           [](std::uint8_t b) { return b == kBefore; });
    };
    if (result.ok) {
        FUZZ_CHECK(result.error.empty());
        FUZZ_CHECK(result.length >= 0 && result.length <= firmware::kMaxImageLength &&
                   static_cast<std::size_t>(result.length) + firmware::kCrcSize <= kSlotSize);
        FUZZ_CHECK(untouchedFrom(static_cast<std::size_t>(result.length)));
    } else {
        FUZZ_CHECK(!result.error.empty());
        if (!result.slotChanged)
            FUZZ_CHECK(untouchedFrom(0));
    }
    return 0;
}
