#pragma once
// The recording file: one 518-byte record per received ArtDmx, in arrival order, no header.
// Plain C++: the record layout, and a writer that puts each record on disk as it comes.

#include "dmx/DmxFrame.h"
#include "files/SafeSave.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace dmx {

inline constexpr std::size_t kRecordingRecordSize = 518;
inline constexpr std::size_t kRecordingSequenceOffset = 0;
inline constexpr std::size_t kRecordingCheckOffset = 1;
inline constexpr std::size_t kRecordingUniverseOffset = 2; // big-endian, 15 bits
inline constexpr std::size_t kRecordingLengthOffset = 4;   // big-endian, always 512
inline constexpr std::size_t kRecordingLevelsOffset = 6;
inline constexpr std::uint8_t kRecordingCheckSeed = 0x1E;

// (0x1E + the sum of the 512 levels) mod 256.
std::uint8_t RecordingCheckByte(const DmxFrame& levels);

void WriteRecordingRecord(std::span<std::uint8_t, kRecordingRecordSize> out, std::uint8_t sequence,
                          std::uint16_t universe, const DmxFrame& levels);

// Holds the open recording. Through the safe save: the records go into a temporary file beside
// the target, each handed to the system as it is appended, and replace the previous recording
// only when the recording ends (Close, or a failed write, which keeps the whole records written
// before). Until then the previous file stays whole.
class RecordingWriter {
public:
    RecordingWriter() = default;
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;
    ~RecordingWriter() { Close(); }

    // Starts a recording that will replace the file. On failure returns false with the reason.
    bool Open(const std::filesystem::path& path, std::string* error);
    // Appends one record. On failure the recording ends with every whole record written
    // before, and the reason is returned.
    bool Append(std::span<const std::uint8_t, kRecordingRecordSize> record, std::string* error);
    // Ends the recording: the file becomes what was recorded. Returns why that failed (the
    // previous file then stays), or an empty text.
    std::string Close();

    bool IsOpen() const { return file_.IsOpen(); }
    std::size_t RecordCount() const { return records_; }

private:
    files::StreamingSave file_;
    std::size_t records_ = 0;
};

} // namespace dmx
