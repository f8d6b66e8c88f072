#pragma once
// A serial line that records every call and answers reads from a script.

#include "serial/NodeConfigFrame.h"
#include "serial/SerialLine.h"
#include "serial/SerialSession.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace serialtest {

class ScriptedSerialLine : public serial::SerialLine {
public:
    // Calls in order: "open NAME", "mode 2B", "baud 250000", "byte 80", "timeouts 60 0",
    // "write N" (block of N bytes), "read N", "close".
    std::vector<std::string> trace;
    std::vector<std::vector<std::uint8_t>> blocks; // every written block

    bool openWorks = true;
    std::deque<std::vector<std::uint8_t>> replies; // one per read; none left: nothing arrives
    bool readFails = false;
    int writeBlocksBeforeFailure = -1; // >= 0: that many blocks work, then writes fail
    bool open = false;

    bool Open(const std::string& name) override {
        trace.push_back("open " + name);
        open = openWorks;
        error_ = openWorks ? "" : "No such file or directory";
        return openWorks;
    }
    void Close() override {
        trace.push_back("close");
        open = false;
    }
    bool IsOpen() const override { return open; }
    bool SetLineParameters(serial::LineMode mode) override {
        const auto code = static_cast<std::uint8_t>(mode);
        trace.push_back("mode " + serial::HexBytes({&code, 1}).substr(0, 2));
        return Usable();
    }
    bool SetBaudRate(std::uint32_t bps) override {
        trace.push_back("baud " + std::to_string(bps));
        return Usable();
    }
    bool WriteByte(std::uint8_t byte) override {
        trace.push_back("byte " + serial::HexBytes({&byte, 1}).substr(0, 2));
        return Usable();
    }
    bool SetReadTimeouts(std::uint32_t totalMs, std::uint32_t perByteMs) override {
        trace.push_back("timeouts " + std::to_string(totalMs) + " " + std::to_string(perByteMs));
        return Usable();
    }
    bool WriteBlock(std::span<const std::uint8_t> bytes) override {
        trace.push_back("write " + std::to_string(bytes.size()));
        if (writeBlocksBeforeFailure == 0) {
            broken_ = true;
            error_ = "write: Input/output error";
        }
        if (!Usable())
            return false;
        if (writeBlocksBeforeFailure > 0)
            --writeBlocksBeforeFailure;
        blocks.emplace_back(bytes.begin(), bytes.end());
        return true;
    }
    std::ptrdiff_t ReadBlock(std::span<std::uint8_t> buffer) override {
        trace.push_back("read " + std::to_string(buffer.size()));
        if (readFails) {
            error_ = "read: Input/output error";
            return -1;
        }
        if (replies.empty())
            return 0;
        const std::vector<std::uint8_t> reply = std::move(replies.front());
        replies.pop_front();
        const std::size_t n = std::min(reply.size(), buffer.size());
        std::copy_n(reply.begin(), n, buffer.begin());
        return static_cast<std::ptrdiff_t>(n);
    }
    std::string LastError() const override { return error_; }

    // Calls since the last Clear.
    void Clear() {
        trace.clear();
        blocks.clear();
    }

private:
    bool Usable() const { return open && !broken_; }
    bool broken_ = false;
    std::string error_;
};

// A node's answer as it arrives: one leading byte, then the frame.
inline std::vector<std::uint8_t> AnswerBytes(std::uint8_t commandClass,
                                             const std::vector<std::uint8_t>& data) {
    const std::uint8_t header[] = {
        0xCC,         0x01, 0x2C,                   // start codes, message length
        0x88,         0x88, 0x00, 0x00, 0x00, 0x01, // to the controller
        0x66,         0x66, 0x00, 0x00, 0x00, 0x01, // from the node
        0x01,         0x00, 0x00, 0x00, 0x00,       // transaction, response type, count, sub-device
        commandClass, 0x86, 0x85, 0x14,
    };
    std::vector<std::uint8_t> bytes(1 + serial::kFrameSize, 0);
    std::copy(std::begin(header), std::end(header), bytes.begin() + 1);
    std::copy_n(data.begin(), std::min(data.size(), serial::kDataSize),
                bytes.begin() + 1 + serial::kFrameData);
    const std::uint16_t sum =
        serial::FrameChecksum(std::span(bytes).subspan(1, serial::kFrameChecksum));
    bytes[1 + serial::kFrameChecksum] = static_cast<std::uint8_t>(sum >> 8);
    bytes[2 + serial::kFrameChecksum] = static_cast<std::uint8_t>(sum);
    return bytes;
}

} // namespace serialtest
