// Intel HEX files as the network update loads them, into a small slot so that images larger
// than the slot are reached. Two inputs per run:
// - the fuzzer's bytes as the file: a refused file leaves the slot as it was, and an accepted
//   one never writes past the image it reports;
// - the fuzzer's bytes as an image, written here as 16-byte records in a shuffled address
//   order with a gap: it loads back as those bytes, with 0xFF in the gap.

#include "FuzzCheck.h"
#include "firmware/FirmwareImage.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

namespace {
constexpr std::size_t kSlotSize = 4096 + firmware::kCrcSize;
constexpr std::size_t kImageRoom = 4096;
constexpr std::uint8_t kBefore = 0xA5;

std::string Record(std::uint16_t address, std::uint8_t type, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> body = {static_cast<std::uint8_t>(data.size()),
                                      static_cast<std::uint8_t>(address >> 8),
                                      static_cast<std::uint8_t>(address), type};
    body.insert(body.end(), data.begin(), data.end());
    const unsigned sum = std::accumulate(body.begin(), body.end(), 0u);
    body.push_back(static_cast<std::uint8_t>(-sum));
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string line = ":";
    for (std::uint8_t b : body) {
        line += kDigits[b >> 4];
        line += kDigits[b & 0xF];
    }
    return line + "\n";
}

bool UntouchedFrom(const std::array<std::uint8_t, kSlotSize>& slot, std::size_t from) {
    return std::all_of(slot.begin() + static_cast<std::ptrdiff_t>(from), slot.end(),
                       [](std::uint8_t b) { return b == kBefore; });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcheck::ScratchFile file("image.HEX");
    static std::array<std::uint8_t, kSlotSize> slot;
    const auto ignore = [](std::string_view) {};

    // The bytes as a file.
    slot.fill(kBefore);
    file.Write(fuzzcheck::Bytes(data, size));
    const firmware::HexResult result = firmware::HexFileCheck(file.path(), slot, ignore);
    FUZZ_CHECK(result.opened);
    if (result.ok) {
        FUZZ_CHECK(result.error.empty());
        FUZZ_CHECK(result.length >= 0 &&
                   static_cast<std::size_t>(result.length) + firmware::kCrcSize <= kSlotSize);
        FUZZ_CHECK(UntouchedFrom(slot, static_cast<std::size_t>(result.length)));
    } else {
        FUZZ_CHECK(!result.error.empty());
        if (!result.slotChanged)
            FUZZ_CHECK(UntouchedFrom(slot, 0));
    }

    // The bytes as an image, in records of 16 in a shuffled order, a gap before record `split`.
    if (size < 4)
        return 0;
    const std::size_t gap = data[1] % 64;
    const std::size_t length = std::min(size, kImageRoom - gap);
    const std::span<const std::uint8_t> image(data, length);
    const std::size_t records = (length + 15) / 16;
    const std::size_t split = data[2] % records;
    const std::uint16_t base = static_cast<std::uint16_t>(data[0] * 16);
    std::vector<std::size_t> order(records);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(data[3] % records),
                order.end());
    if (data[3] & 1)
        std::reverse(order.begin(), order.end());
    std::string text = Record(0, 4, std::array<std::uint8_t, 2>{0x08, 0x00});
    for (std::size_t k : order) {
        const std::size_t at = 16 * k + (k >= split && split > 0 ? gap : 0);
        text += Record(static_cast<std::uint16_t>(base + at), 0,
                       image.subspan(16 * k, std::min<std::size_t>(16, length - 16 * k)));
    }
    text += ":00000001FF\n";
    slot.fill(kBefore);
    file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    const firmware::HexResult written = firmware::HexFileCheck(file.path(), slot, ignore);
    const std::size_t gapBytes = split > 0 ? gap : 0;
    FUZZ_CHECK(written.ok);
    FUZZ_CHECK(static_cast<std::size_t>(written.length) == length + gapBytes);
    const std::size_t gapAt = 16 * split;
    FUZZ_CHECK(std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(gapAt),
                          slot.begin()));
    FUZZ_CHECK(std::all_of(slot.begin() + static_cast<std::ptrdiff_t>(gapAt),
                           slot.begin() + static_cast<std::ptrdiff_t>(gapAt + gapBytes),
                           [](std::uint8_t b) { return b == 0xFF; }));
    FUZZ_CHECK(std::equal(image.begin() + static_cast<std::ptrdiff_t>(gapAt), image.end(),
                          slot.begin() + static_cast<std::ptrdiff_t>(gapAt + gapBytes)));
    return 0;
}
