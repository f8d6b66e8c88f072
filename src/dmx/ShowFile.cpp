#include "dmx/ShowFile.h"

#include "files/SafeSave.h"

#include <algorithm>

namespace dmx {

namespace {
std::uint32_t ReadU16BigEndian(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) * 256u + bytes[offset + 1];
}

void WriteU16BigEndian(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    bytes[offset] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}
} // namespace

void WriteShowRecord(std::span<std::uint8_t, kShowRecordSize> out, std::size_t index,
                     const Scene& scene) {
    out[kShowNumberOffset] = static_cast<std::uint8_t>((index + 1) % 256);
    out[kShowMarkerOffset] = kShowMarker;
    WriteU16BigEndian(out, kShowFadeOffset, scene.fadeMs);
    WriteU16BigEndian(out, kShowHoldOffset, scene.holdMs);
    std::copy(scene.levels.begin(), scene.levels.end(), out.begin() + kShowLevelsOffset);
}

std::vector<std::uint8_t> EncodeShow(std::span<const Scene> scenes) {
    std::vector<std::uint8_t> bytes(scenes.size() * kShowRecordSize);
    for (std::size_t i = 0; i < scenes.size(); ++i)
        WriteShowRecord(std::span<std::uint8_t, kShowRecordSize>(bytes.data() + i * kShowRecordSize,
                                                                 kShowRecordSize),
                        i, scenes[i]);
    return bytes;
}

ShowLoadResult DecodeShow(std::span<const std::uint8_t> file, SceneTable& table) {
    ShowLoadResult result;
    const std::size_t records = file.size() / kShowRecordSize;
    for (std::size_t i = 0; i < records; ++i) {
        if (table.full()) {
            result.dropped = records - i;
            break;
        }
        const auto record = file.subspan(i * kShowRecordSize, kShowRecordSize);
        Scene scene;
        scene.fadeMs = ReadU16BigEndian(record, kShowFadeOffset);
        scene.holdMs = ReadU16BigEndian(record, kShowHoldOffset);
        std::copy_n(record.begin() + kShowLevelsOffset, kChannels, scene.levels.begin());
        table.Append(scene);
        ++result.loaded;
    }
    return result;
}

bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string* error) {
    const std::string why = files::SafeSave(path, bytes);
    if (!why.empty() && error)
        *error = why;
    return why.empty();
}

} // namespace dmx
