#include "dmx/RecordingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <system_error>

namespace dmx {

std::uint8_t RecordingCheckByte(const DmxFrame& levels) {
    const unsigned sum =
        std::accumulate(levels.begin(), levels.end(), unsigned{kRecordingCheckSeed});
    return static_cast<std::uint8_t>(sum & 0xFF);
}

void WriteRecordingRecord(std::span<std::uint8_t, kRecordingRecordSize> out, std::uint8_t sequence,
                          std::uint16_t universe, const DmxFrame& levels) {
    out[kRecordingSequenceOffset] = sequence;
    out[kRecordingCheckOffset] = RecordingCheckByte(levels);
    out[kRecordingUniverseOffset] = static_cast<std::uint8_t>((universe >> 8) & 0x7F);
    out[kRecordingUniverseOffset + 1] = static_cast<std::uint8_t>(universe & 0xFF);
    out[kRecordingLengthOffset] = static_cast<std::uint8_t>(kChannels >> 8);
    out[kRecordingLengthOffset + 1] = static_cast<std::uint8_t>(kChannels & 0xFF);
    std::copy(levels.begin(), levels.end(), out.begin() + kRecordingLevelsOffset);
}

bool RecordingWriter::Open(const std::filesystem::path& path, std::string* error) {
    Close();
    errno = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        if (error)
            *error = errno ? std::strerror(errno) : "cannot create the file";
        return false;
    }
    path_ = path;
    records_ = 0;
    return true;
}

bool RecordingWriter::Append(std::span<const std::uint8_t, kRecordingRecordSize> record,
                             std::string* error) {
    if (!file_) {
        if (error)
            *error = "no recording file open";
        return false;
    }
    errno = 0;
    const bool written = std::fwrite(record.data(), 1, record.size(), file_) == record.size() &&
                         std::fflush(file_) == 0;
    if (written) {
        ++records_;
        return true;
    }
    if (error)
        *error = errno ? std::strerror(errno) : "write failed";
    std::fclose(file_);
    file_ = nullptr;
    // Drop a partly written record so the file stays a whole number of records.
    std::error_code ignored;
    std::filesystem::resize_file(path_, records_ * kRecordingRecordSize, ignored);
    return false;
}

void RecordingWriter::Close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

} // namespace dmx
