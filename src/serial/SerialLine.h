#pragma once
// The serial line as the session sees it: exactly the operations the node exchange and the
// serial update need. QtSerialLine drives a real port; tests script their own line.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace serial {

// Line modes; the values are the mode bytes the node documentation uses.
enum class LineMode : std::uint8_t {
    MarkParity = 0x2B,  // 8 data bits, ninth bit 1, 1 stop bit: DMX timing, config frames
    SpaceParity = 0x3B, // 8 data bits, ninth bit 0, 1 stop bit: the image transfer
};

class SerialLine {
public:
    virtual ~SerialLine() = default;

    // Opens the named port (a system name or a device path). False with LastError() set.
    virtual bool Open(const std::string& name) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual bool SetLineParameters(LineMode mode) = 0;
    virtual bool SetBaudRate(std::uint32_t bitsPerSecond) = 0;
    // Returns once the byte has left the line, so a following baud change does not touch it.
    virtual bool WriteByte(std::uint8_t byte) = 0;
    // totalMs: a read returns at most this long after it starts; perByteMs 0: no gap limit.
    virtual bool SetReadTimeouts(std::uint32_t totalMs, std::uint32_t perByteMs) = 0;
    virtual bool WriteBlock(std::span<const std::uint8_t> bytes) = 0;
    // Bytes read into the buffer: 0 when nothing arrived in time (not an error), -1 on a
    // failure of the port.
    virtual std::ptrdiff_t ReadBlock(std::span<std::uint8_t> buffer) = 0;

    // Why the last operation failed, for the log.
    virtual std::string LastError() const = 0;
};

} // namespace serial
