#pragma once
// Every save of the tool goes through here (patch list, firmware image, show file, config.cfg):
// the new content goes into a temporary file created exclusively under a fresh name beside the
// target, is flushed to the disk, takes the target's permissions and is renamed over it; the
// folder is flushed too. So the target is always the old file or the whole new one, and no
// file of the user's (a "keep.NOVAGATE.tmp") is ever overwritten. A target that is a symbolic
// link is written where the link points, and the link stays.
//
// And every file read at start-up is opened only when it is a regular file: a named pipe or a
// device in its place would block the start or never end.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace files {

// Returns an empty text, or why the save failed (the target is then unchanged and no
// temporary file is left).
std::string SafeSave(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
std::string SafeSave(const std::filesystem::path& target, std::string_view text);

struct ReadResult {
    enum class Status { Ok, Missing, Refused };
    Status status = Status::Missing;
    std::string bytes;       // Ok: the file's bytes (at most maxBytes)
    std::uintmax_t size = 0; // Ok: the file's size, which may exceed maxBytes
    std::string error;       // Refused: why ("it is a named pipe, not a file", ...)
};

// Reads at most maxBytes of a regular file. Never blocks on a named pipe or a device.
ReadResult ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

// Why `path` is not read as a file ("it is a named pipe, not a file"); empty for a regular file
// and for a missing one.
std::string NotARegularFile(const std::filesystem::path& path);

} // namespace files
