// The show file as start-up loads it into a scene table that is already nearly full: every
// whole record becomes one scene until the table is full, the scenes there before stay as
// they were, a partial record is ignored, and the loaded scenes save back to the same bytes.

#include "FuzzCheck.h"
#include "dmx/ShowFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {
constexpr std::size_t kScenesBefore = dmx::SceneTable::kCapacity - 6;

dmx::Scene EarlierScene(std::size_t i) {
    dmx::Scene scene;
    scene.levels.fill(static_cast<std::uint8_t>(i));
    scene.fadeMs = static_cast<std::uint32_t>(i * 3);
    scene.holdMs = static_cast<std::uint32_t>(i * 5);
    return scene;
}

bool SameScene(const dmx::Scene& a, const dmx::Scene& b) {
    return a.levels == b.levels && a.fadeMs == b.fadeMs && a.holdMs == b.holdMs;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcheck::ScratchFile file("fernwave.show");
    static dmx::SceneTable table;
    table.Clear();
    for (std::size_t i = 0; i < kScenesBefore; ++i)
        table.Append(EarlierScene(i));

    const std::span<const std::uint8_t> bytes = fuzzcheck::Bytes(data, size);
    const dmx::ShowLoadResult result = dmx::DecodeShow(bytes, table);

    const std::size_t records = size / dmx::kShowRecordSize;
    FUZZ_CHECK(result.loaded == std::min(records, dmx::SceneTable::kCapacity - kScenesBefore));
    FUZZ_CHECK(result.loaded + result.dropped == records);
    FUZZ_CHECK(table.size() == kScenesBefore + result.loaded);
    for (std::size_t i = 0; i < kScenesBefore; ++i)
        FUZZ_CHECK(SameScene(table.at(i), EarlierScene(i)));

    // Saved again, the loaded scenes give the file's records back (the number and marker
    // bytes are written fresh and ignored on load).
    const std::span<const dmx::Scene> loaded = table.InUse().subspan(kScenesBefore);
    const std::vector<std::uint8_t> encoded = dmx::EncodeShow(loaded);
    FUZZ_CHECK(encoded.size() == result.loaded * dmx::kShowRecordSize);
    for (std::size_t r = 0; r < result.loaded; ++r) {
        const std::size_t at = r * dmx::kShowRecordSize;
        FUZZ_CHECK(std::equal(encoded.begin() + at + dmx::kShowFadeOffset,
                              encoded.begin() + at + dmx::kShowRecordSize,
                              bytes.begin() + at + dmx::kShowFadeOffset));
        FUZZ_CHECK(encoded[at + dmx::kShowMarkerOffset] == dmx::kShowMarker);
    }

    // Through the file: what is saved is what is read back.
    std::string error;
    FUZZ_CHECK(dmx::ReplaceFileContents(file.path(), encoded, &error));
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> saved((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    FUZZ_CHECK(saved == encoded);
    return 0;
}
