#include "rdm/PatchListFile.h"

#include "files/SafeSave.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace patch {

namespace {

constexpr std::uint64_t kUidMask = 0x0000FFFFFFFFFFFFull;

void PutLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLe(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(in[at + static_cast<std::size_t>(i)]) << (8 * i);
    return value;
}

std::string Describe(const std::filesystem::path& path) {
    return "\"" + path.filename().string() + "\"";
}

std::string SystemError(int error) {
    return std::generic_category().message(error);
}

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file)
            std::fclose(file);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    const std::wstring wide(mode, mode + std::strlen(mode));
    return File(_wfopen(path.c_str(), wide.c_str()));
#else
    return File(std::fopen(path.c_str(), mode));
#endif
}

} // namespace

std::vector<std::uint8_t> EncodePatchList(std::span<const PatchRow> rows) {
    std::vector<std::uint8_t> out(kCountSize + kRowSize * rows.size(), 0);
    PutLe(out, 0, rows.size(), 4);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t at = kCountSize + kRowSize * i;
        PutLe(out, at + kRowUid, rows[i].uid & kUidMask, 8);
        PutLe(out, at + kRowStartAddress, rows[i].startAddress, 2);
        PutLe(out, at + kRowFootprint, rows[i].footprint, 2);
        PutLe(out, at + kRowPortAddress, rows[i].portAddress, 2);
    }
    return out;
}

PatchList ParsePatchList(std::span<const std::uint8_t> bytes) {
    PatchList list;
    if (bytes.size() < kCountSize) {
        list.error =
            "it holds " + std::to_string(bytes.size()) + " bytes, too few for the row count";
        return list;
    }
    const std::uint64_t n = GetLe(bytes, 0, 4);
    if (n > kMaxRows) {
        list.error = "it gives " + std::to_string(n) + " rows; the list holds at most " +
                     std::to_string(kMaxRows);
        return list;
    }
    const std::size_t need = kCountSize + kRowSize * static_cast<std::size_t>(n);
    if (bytes.size() < need) {
        list.error = "it gives " + std::to_string(n) + " rows, which take " + std::to_string(need) +
                     " bytes, but holds only " + std::to_string(bytes.size());
        return list;
    }
    list.rows.resize(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const std::size_t at = kCountSize + kRowSize * i;
        PatchRow& row = list.rows[i];
        row.uid = GetLe(bytes, at + kRowUid, 8);
        row.startAddress = static_cast<std::uint16_t>(GetLe(bytes, at + kRowStartAddress, 2));
        row.footprint = static_cast<std::uint16_t>(GetLe(bytes, at + kRowFootprint, 2));
        row.portAddress = static_cast<std::uint16_t>(GetLe(bytes, at + kRowPortAddress, 2));
        if ((row.uid & ~kUidMask) != 0) {
            list.rows.clear();
            list.error = "row " + std::to_string(i + 1) + " has a UID wider than 48 bits";
            return list;
        }
    }
    return list;
}

std::string SavePatchListFile(const std::filesystem::path& path, std::span<const PatchRow> rows) {
    const std::string error = files::SafeSave(path, EncodePatchList(rows));
    return error.empty() ? error : Describe(path) + " could not be saved: " + error;
}

PatchList LoadPatchListFile(const std::filesystem::path& path) {
    PatchList list;
    if (const std::string why = files::NotARegularFile(path); !why.empty()) {
        list.error = Describe(path) + " is not read: " + why;
        return list;
    }
    File file = Open(path, "rb");
    if (!file) {
        list.error = Describe(path) + " could not be opened: " + SystemError(errno);
        return list;
    }
    // The longest list there can be; anything after it is not read.
    std::vector<std::uint8_t> bytes(kCountSize + kRowSize * kMaxRows);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get())) {
        list.error = Describe(path) + " could not be read: " + SystemError(errno);
        return list;
    }
    bytes.resize(got);
    list = ParsePatchList(bytes);
    if (!list.ok())
        list.error = Describe(path) + " is not a usable patch list: " + list.error;
    return list;
}

} // namespace patch
