/*
 * Builds the 518-byte recording records and appends them through files::StreamingSave, counting
 * the whole records so that a failed write can be cut back to the last of them.
 */
#include "dmx/RecordingFile.h"

#include <algorithm>
#include <numeric>

namespace dmx {

// All levels 0 give 0x1E; the unsigned sum is at most 30 + 512 × 255 = 130,590, so the mask alone
// makes it a byte.
std::uint8_t RecordingCheckByte(const DmxFrame& levels) {
    const unsigned sum =
        std::accumulate(levels.begin(), levels.end(), unsigned{kRecordingCheckSeed});
    return static_cast<std::uint8_t>(sum & 0xFF);
}

void WriteRecordingRecord(std::span<std::uint8_t, kRecordingRecordSize> out, std::uint8_t sequence,
                          std::uint16_t universe, const DmxFrame& levels) {
    out[kRecordingSequenceOffset] = sequence;
    out[kRecordingCheckOffset] = RecordingCheckByte(levels);
    // Bit 15 of the universe is dropped: universe 300 is written 01 2C.
    out[kRecordingUniverseOffset] = static_cast<std::uint8_t>((universe >> 8) & 0x7F);
    out[kRecordingUniverseOffset + 1] = static_cast<std::uint8_t>(universe & 0xFF);
    // The length 512 is written as 02 00.
    out[kRecordingLengthOffset] = static_cast<std::uint8_t>(kChannels >> 8);
    out[kRecordingLengthOffset + 1] = static_cast<std::uint8_t>(kChannels & 0xFF);
    std::copy(levels.begin(), levels.end(), out.begin() + kRecordingLevelsOffset);
}

bool RecordingWriter::Open(const std::filesystem::path& path, std::string* error) {
    // Closing first ends any recording still open; the count restarts even if this open fails.
    Close();
    records_ = 0;
    const std::string why = file_.Open(path);
    if (!why.empty() && error)
        *error = why;
    return why.empty();
}

bool RecordingWriter::Append(std::span<const std::uint8_t, kRecordingRecordSize> record,
                             std::string* error) {
    if (!file_.IsOpen()) {
        if (error)
            *error = "no recording file open";
        return false;
    }
    const std::string why = file_.Write(record);
    if (why.empty()) {
        ++records_;
        return true;
    }
    if (error)
        *error = why;
    // Drop a partly written record so the file stays a whole number of records.
    file_.Truncate(records_ * kRecordingRecordSize);
    // Commit then ends the recording, the target taking the whole records kept.
    file_.Commit();
    return false;
}

std::string RecordingWriter::Close() {
    // With no recording open, returns an empty text.
    return file_.IsOpen() ? file_.Commit() : std::string();
}

} // namespace dmx
