#pragma once
// Every save of the tool goes through here (patch list, firmware image, show file, config.cfg,
// the recording): the new content goes into a temporary file created exclusively under a fresh
// name beside the target, is flushed to the disk, takes the target's permissions and is renamed
// over it; the folder is flushed too. So the target is always the old file or the whole new one,
// and no file of the user's (a "keep.NOVAGATE.tmp") is ever overwritten. A target that is a
// symbolic link is written where the link points, and the link stays.
//
// And every file read at start-up is opened only when it is a regular file: a named pipe or a
// device in its place would block the start or never end.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace files {

// A file written piece by piece while it stays open (the recording), the same way: each piece
// goes to the system as it is written, into the temporary file, which replaces the target only
// at Commit. Until then the previous file stays whole. Abandoned (or destroyed) before
// Commit, the temporary file is removed and the target is unchanged.
class StreamingSave {
public:
    StreamingSave() = default;
    StreamingSave(const StreamingSave&) = delete;
    StreamingSave& operator=(const StreamingSave&) = delete;
    ~StreamingSave();

    // Each returns an empty text, or why it failed.
    std::string Open(const std::filesystem::path& target);
    std::string Write(std::span<const std::uint8_t> bytes);
    bool Truncate(std::uintmax_t size); // drops what was written past `size`
    // Replaces the target with what was written; on failure the target is unchanged and no
    // temporary file is left. Either way the stream is closed.
    std::string Commit();
    void Abandon();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::filesystem::path target_, temp_, folder_;
    bool existed_ = false;
    unsigned mode_ = 0;
};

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
