#pragma once
// Checks of a received ArtRdm before any field of its RDM message is decoded, and the record
// of the requests this controller has sent, so an answer is only taken when it answers one of
// them. Plain C++: functions over the datagram's bytes, no Qt.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace rdm {

// Response types (E1.20 Table A-2).
inline constexpr std::uint8_t kResponseAck = 0x00;
inline constexpr std::uint8_t kResponseAckTimer = 0x01;
inline constexpr std::uint8_t kResponseNack = 0x02;
inline constexpr std::uint8_t kResponseAckOverflow = 0x03;

inline constexpr std::size_t kMinMessageLength = 24;            // start code to PDL, no data
inline constexpr std::size_t kDeviceInfoPdl = 19;               // E1.20 DEVICE_INFO
inline constexpr std::size_t kPersonalityDescriptionMinPdl = 3; // number and footprint

enum class ResponseFault : std::uint8_t {
    None,
    // Structure, in the order checked.
    ShortDatagram,         // ends before the PDL
    RdmVer,                // not 0x01 (E1.20)
    SubStartCode,          // not 0x01
    MessageLengthTooSmall, // below 24
    MessagePastDatagram,   // message length and checksum reach past the datagram
    PdlMismatch,           // message length is not 24 + PDL
    Checksum,
    NotAResponse, // a request (also the tool's own, heard back): ignored without a line
    ResponseType, // not ACK, ACK_TIMER, NACK or ACK_OVERFLOW
    ReasonLength, // NACK or ACK_TIMER whose PDL is not 2
    DeviceInfoLength,
    LabelTooLong,
    PersonalityDescriptionLength,
    // Against what was sent (RdmRequestLog).
    WrongDestination, // not addressed to this controller
    NotAsked,         // transaction number of no open request: stale, repeated or invented
    WrongSource,      // another UID than the one asked
    WrongParameter,   // another PID or command class than asked
    // Against the responder list (the page).
    UnknownResponder,
};

// The cause as the log names it (a fixed text, never built from the datagram).
const char* ResponseFaultText(ResponseFault fault);

// The PDL rule of a decoded PID for its whole data (an ACK, or the parts of an ACK_OVERFLOW
// joined).
ResponseFault CheckParameterData(std::uint8_t commandClass, std::uint16_t pid, std::size_t pdl);

// Checks the RDM message of a received ArtRdm (offset 24 on) as E1.20 frames it: sub-start
// code, message length within the datagram and agreeing with the PDL, checksum, a response
// command class and type, and the PDL each decoded PID allows. Reads nothing past the span.
ResponseFault CheckRdmResponse(std::span<const std::uint8_t> datagram);

// The requests sent and not yet answered, by transaction number. An answer is taken once:
// later copies, and answers after the answer time, are stale.
class RdmRequestLog {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kAnswerTime{3000};

    struct Request {
        std::uint64_t uid = 0;
        std::uint8_t commandClass = 0;
        std::uint16_t pid = 0;
        Clock::time_point sentAt{};
        bool open = false;
    };

    // Records the request just built in an ArtRdm (its destination, transaction number,
    // command class and PID are read back from the bytes).
    void Sent(std::span<const std::uint8_t> artRdm, Clock::time_point now);

    // For a datagram that passed CheckRdmResponse: WrongDestination, NotAsked, WrongSource,
    // WrongParameter or None. On None the request is closed and `asked` (if given) is set.
    ResponseFault Match(std::span<const std::uint8_t> datagram, Clock::time_point now,
                        Request* asked = nullptr);

    void Clear() { open_ = {}; }

private:
    std::array<Request, 256> open_{};
};

// A PID's E1.20 name for the PIDs the tool uses, else "PID 0xhhhh".
std::string PidName(std::uint16_t pid);

// E1.20 Table A-17 in words, e.g. "data out of range"; "reason 0xhhhh" for others.
std::string NackReasonText(std::uint16_t reason);

// "NACK from 7FF0:00010002 SET DMX_START_ADDRESS: data out of range"
std::string NackLine(std::span<const std::uint8_t> datagram);
// "ACK_TIMER from 7FF0:00010002 GET DEVICE_INFO: answer in 1.5 s"
std::string AckTimerLine(std::span<const std::uint8_t> datagram);

} // namespace rdm
