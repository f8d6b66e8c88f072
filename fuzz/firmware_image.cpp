// The firmware loaders (.wd, .WD, .bin on the serial side; .bin, .IAP, .HEX on the network
// side) over a slot that already holds an image. The first input byte picks the loader, the
// rest is the file. A load that succeeds holds all of the file's bytes (scrambled for the
// serial update), padded with 0xFF to whole words, with the CRC of the plain image after them
// on the serial side; one that fails leaves no image, so the earlier one is never sent in its
// place.

#include "FuzzCheck.h"
#include "firmware/FirmwareImage.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Loader {
    const char* name;
    int slot;
};
constexpr Loader kLoaders[] = {
    {"image.wd", firmware::kSerialSlot},   {"image.WD", firmware::kSerialSlot},
    {"image.bin", firmware::kSerialSlot},  {"image.bin", firmware::kNetworkSlot},
    {"image.IAP", firmware::kNetworkSlot}, {"image.HEX", firmware::kNetworkSlot},
};
constexpr std::int32_t kEarlierLength = 16;

std::uint32_t StoredCrc(const firmware::FirmwareImage::Slot& slot) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < 4; ++i)
        crc |= static_cast<std::uint32_t>(slot.data[static_cast<std::size_t>(slot.length) + i])
               << (8 * i);
    return crc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static firmware::FirmwareImage image;
    static std::vector<std::unique_ptr<fuzzcheck::ScratchFile>> files;
    if (files.empty())
        for (const Loader& loader : kLoaders)
            files.push_back(std::make_unique<fuzzcheck::ScratchFile>(loader.name));

    const std::size_t which = data[0] % std::size(kLoaders);
    const Loader& loader = kLoaders[which];
    const std::span<const std::uint8_t> fileBytes = fuzzcheck::Bytes(data + 1, size - 1);
    const std::filesystem::path& path = files[which]->Write(fileBytes);

    // An earlier image in the slot.
    firmware::FirmwareImage::Slot& slot = image[loader.slot];
    for (std::int32_t i = 0; i < kEarlierLength + firmware::kCrcSize; ++i)
        slot.data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xC0 + i);
    slot.length = kEarlierLength;
    slot.file = "earlier.bin";

    bool sized = false; // the size line is written only for an image taken
    const auto collect = [&](std::string_view text) {
        if (text.substr(0, 9) == "1 : Size:")
            sized = true;
    };
    if (loader.slot == firmware::kSerialSlot)
        firmware::LoadSerialImage(path, image, collect);
    else
        firmware::LoadNetworkImage(path, image, collect, collect);

    FUZZ_CHECK(slot.length >= 0 && slot.length % 4 == 0 &&
               slot.length <= firmware::kMaxImageLength);
    if (!sized) {
        FUZZ_CHECK(slot.length == 0 && slot.file.empty());
        return 0;
    }
    FUZZ_CHECK(slot.file == path.string());
    const auto length = static_cast<std::size_t>(slot.length);
    const std::string_view name = loader.name;
    if (name.ends_with(".HEX"))
        return 0; // the placed records are checked by the intel_hex target
    // The plain image: the file's bytes (unscrambled for ".wd"), then 0xFF to a whole word.
    std::vector<std::uint8_t> plain(slot.data.begin(), slot.data.begin() + length);
    std::vector<std::uint8_t> expected(fileBytes.begin(), fileBytes.end());
    if (loader.slot == firmware::kSerialSlot) {
        // Kept scrambled for the loader; the CRC is that of the plain image.
        firmware::ImageScramble(plain);
        if (name.ends_with(".wd"))
            firmware::ImageScramble(expected);
        FUZZ_CHECK(StoredCrc(slot) == firmware::Crc32Words(plain));
        FUZZ_CHECK(slot.crc == StoredCrc(slot));
    }
    FUZZ_CHECK(length == (expected.size() + 3) / 4 * 4);
    expected.resize(length, 0xFF);
    FUZZ_CHECK(plain == expected);
    return 0;
}
