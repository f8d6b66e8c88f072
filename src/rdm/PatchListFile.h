#pragma once
// The patch list file (".NOVAGATE"): a row count and 14-byte rows, little-endian, no header.
//   0         4  n, unsigned 32-bit
//   4 + 14i   8  UID of row i (upper 16 bits zero)
//  12 + 14i   2  start address (channel index, address - 1)
//  14 + 14i   2  footprint
//  16 + 14i   2  port-address
// Plain C++.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace patch {

inline constexpr std::size_t kCountSize = 4;
inline constexpr std::size_t kRowSize = 14;
inline constexpr std::size_t kMaxRows = 512; // the responder table's capacity
inline constexpr std::size_t kRowUid = 0;
inline constexpr std::size_t kRowStartAddress = 8;
inline constexpr std::size_t kRowFootprint = 10;
inline constexpr std::size_t kRowPortAddress = 12;

struct PatchRow {
    std::uint64_t uid = 0;
    std::uint16_t startAddress = 0;
    std::uint16_t footprint = 0;
    std::uint16_t portAddress = 0;
    bool operator==(const PatchRow&) const = default;
};

struct PatchList {
    std::vector<PatchRow> rows;
    std::string error; // empty: the rows are the file's; otherwise why it was refused

    bool ok() const { return error.empty(); }
};

std::vector<std::uint8_t> EncodePatchList(std::span<const PatchRow> rows);

// Refuses, with a reason and no rows, a file too short for its count or for its rows, a count
// above the table's 512 rows, and a UID wider than 48 bits. Bytes after the last row are
// ignored.
PatchList ParsePatchList(std::span<const std::uint8_t> bytes);

// Saves through the shared safe save (files/SafeSave.h): an existing file is either replaced
// whole or left as it was. Returns an empty text, or why it failed.
std::string SavePatchListFile(const std::filesystem::path& path, std::span<const PatchRow> rows);

// Reads and checks a file; the error names the file and the reason.
PatchList LoadPatchListFile(const std::filesystem::path& path);

} // namespace patch
