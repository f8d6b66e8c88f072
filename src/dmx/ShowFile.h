#pragma once
// The show file: one 518-byte record per scene, in list order, no header, big-endian times.
// Plain C++: encodes a scene list into bytes and decodes bytes into a scene table.

#include "dmx/SceneTable.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace dmx {

inline constexpr std::size_t kShowRecordSize = 518;
inline constexpr std::size_t kShowNumberOffset = 0; // (index + 1) mod 256; ignored on load
inline constexpr std::size_t kShowMarkerOffset = 1; // 0x1E; ignored on load
inline constexpr std::size_t kShowFadeOffset = 2;   // low 16 bits of fadeMs
inline constexpr std::size_t kShowHoldOffset = 4;   // low 16 bits of holdMs
inline constexpr std::size_t kShowLevelsOffset = 6; // 512 levels
inline constexpr std::uint8_t kShowMarker = 0x1E;
inline constexpr std::uint32_t kMaxSceneTimeMs = 65535; // what the 16-bit fields hold

// The number the save log line reports: 516 per scene (the record head is counted as 4).
inline constexpr std::size_t kShowLoggedBytesPerScene = 516;

void WriteShowRecord(std::span<std::uint8_t, kShowRecordSize> out, std::size_t index,
                     const Scene& scene);
std::vector<std::uint8_t> EncodeShow(std::span<const Scene> scenes);

struct ShowLoadResult {
    std::size_t loaded = 0;  // records appended to the table
    std::size_t dropped = 0; // whole records that did not fit in the table
};

// Appends every whole record of `file` to `table` until the table is full; a partial record
// at the end is ignored.
ShowLoadResult DecodeShow(std::span<const std::uint8_t> file, SceneTable& table);

// Saves through the shared safe save (files/SafeSave.h): the file at `path` is always either
// the old one or the complete new one. On failure the reason is returned.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string* error);

} // namespace dmx
