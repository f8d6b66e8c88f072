#pragma once
// The serial-link state machine: every use of the serial port happens in its steps, one step
// per tick while the USART page is shown. A configuration exchange is one whole step; a
// firmware update opens the port, sends the loader marker until the user starts the
// transfer, then sends the header and one 256-byte block per step.

#include "serial/NodeConfigFrame.h"
#include "serial/SerialLine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace serial {

enum SessionState : std::uint8_t {
    kIdle = 0,
    kOpenForUpdate = 1,
    kConfigExchange = 2,
    kLoaderWait = 3,
    kSendHeader = 4,
    kSendBlocks = 5,
    kFinish = 6,
};

inline constexpr std::string_view kLoaderMarker = "TALVEN-MARK7 RUNNER-ON Q3";
inline constexpr std::uint32_t kLineBaud = 250000;
inline constexpr std::uint32_t kBreakBaud = 57600;
inline constexpr std::uint8_t kBreakByte = 0x80; // low for 8 bits at 57600: break + MAB
inline constexpr std::uint32_t kAnswerWindowMs = 60;
inline constexpr std::uint32_t kLoaderTicksPerLine = 32;
// The loader wait ends by itself after 3 minutes of steps (40 ms each) without a transfer.
inline constexpr std::uint32_t kLoaderWaitLimitTicks = 4500;
inline constexpr std::size_t kIapHeaderSize = 6;
inline constexpr std::uint8_t kSerialIapHeaderMark = 0x3A;
inline constexpr std::size_t kIapBlockSize = 256;
inline constexpr std::size_t kCrcSize = 4;

// 0x3A, the image length (without CRC) big-endian, the sum of bytes 0..4.
std::array<std::uint8_t, kIapHeaderSize> BuildSerialIapHeader(std::uint32_t imageLength);

// "COM3" style names give their number (cut from the fourth character on) and are logged by
// it; any other name (a device path) is opened as it stands and logged whole.
struct PortChoice {
    std::string name; // what is opened
    std::int32_t number = 0;
    std::string logText; // follows "串口"
};
PortChoice ParsePortChoice(std::string_view text);

// What a step needs from the page around it.
class SerialSessionHost {
public:
    virtual ~SerialSessionHost() = default;
    virtual std::string PortText() const = 0; // UTF-8
    // The page's values for a request; nullopt when a box cannot be read (the host has
    // logged why).
    virtual std::optional<NodeConfigRequest> RequestValues() = 0;
    virtual void Log(std::string_view utf8Line) = 0;
    virtual void ShowAnswer(const NodeConfigAnswer& answer) = 0;
    virtual void SetProgress(int percent) = 0;
    // Slot 0 of the image store (the whole data area) and its image length in bytes.
    virtual std::span<const std::uint8_t> ImageSlot() const = 0;
    virtual std::uint32_t ImageLength() const = 0;
};

class SerialSession {
public:
    SerialSession(SerialLine& line, SerialSessionHost& host) : line_(&line), host_(host) {}

    // Replaces the line (only while idle; false otherwise).
    bool SetLine(SerialLine& line);

    std::uint8_t state() const { return state_; }
    SerialRequestKind requestKind() const { return requestKind_; }
    std::int32_t portNumber() const { return portNumber_; }
    std::uint32_t loaderTicks() const { return loaderTicks_; }
    std::int32_t loaderMessages() const { return loaderMessages_; }
    std::uint32_t blockOffset() const { return blockOffset_; }

    // Transitions the buttons may make; each is refused (false) from any other state.
    bool RequestConfig(SerialRequestKind kind); // 0 -> 2
    bool StartUpdate();                         // 0 -> 1
    bool StartTransfer();                       // 3 -> 4
    // 1 or 3 -> 0: the loader wait is left, the port closed and the log says so.
    bool EndLoaderWait();

    void Step();

    std::span<const std::uint8_t> TransmitArea() const { return tx_; }

private:
    bool OpenPort();
    void FailPort(); // logs the port's error, closes it, back to idle
    void StepOpenForUpdate();
    void StepConfigExchange();
    void HandleAnswer(std::size_t received);
    void StepLoaderWait();
    void StepSendHeader();
    void StepSendBlocks();
    void StepFinish();

    SerialLine* line_;
    SerialSessionHost& host_;
    std::uint8_t state_ = kIdle;
    SerialRequestKind requestKind_ = SerialRequestKind::WriteConfig;
    std::int32_t portNumber_ = 0;
    std::uint32_t loaderTicks_ = 0;
    std::uint32_t loaderWaitTicks_ = 0; // steps in the loader wait, for its time limit
    std::int32_t loaderMessages_ = 0;
    std::uint32_t blockOffset_ = 0;
    std::array<std::uint8_t, kConfigTxAreaSize> tx_{};
    std::array<std::uint8_t, kConfigRxAreaSize> rx_{};
    std::array<std::uint8_t, kIapBlockSize> block_{};
};

} // namespace serial
