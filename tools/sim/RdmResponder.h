#pragma once
// One simulated RDM responder (ANSI E1.20): its parameters and the answer to one request.
// Written from E1.20 on its own; it shares nothing with the tool's RDM code.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace sim {

namespace rdmwire {

inline constexpr std::uint8_t kStartCode = 0xCC;
inline constexpr std::uint8_t kSubStartCode = 0x01;

// Offsets within a message that starts at its sub-start code (the start code is not carried
// in ArtRdm; E1.20's slot n is offset n - 1 here).
inline constexpr std::size_t kMessageLength = 1;
inline constexpr std::size_t kDestination = 2;
inline constexpr std::size_t kSource = 8;
inline constexpr std::size_t kTransaction = 14;
inline constexpr std::size_t kPortOrResponseType = 15;
inline constexpr std::size_t kMessageCount = 16;
inline constexpr std::size_t kSubDevice = 17;
inline constexpr std::size_t kCommandClass = 19;
inline constexpr std::size_t kPid = 20;
inline constexpr std::size_t kPdl = 22;
inline constexpr std::size_t kData = 23;
inline constexpr std::size_t kMinMessageLength = 24; // start code to PDL

inline constexpr std::uint8_t kGet = 0x20;
inline constexpr std::uint8_t kSet = 0x30;

inline constexpr std::uint8_t kAck = 0x00;
inline constexpr std::uint8_t kAckTimer = 0x01;
inline constexpr std::uint8_t kAckOverflow = 0x03;
inline constexpr std::uint8_t kNack = 0x02;

inline constexpr std::uint16_t kNrUnknownPid = 0x0000;
inline constexpr std::uint16_t kNrFormatError = 0x0001;
inline constexpr std::uint16_t kNrHardwareFault = 0x0002;
inline constexpr std::uint16_t kNrUnsupportedCommandClass = 0x0005;
inline constexpr std::uint16_t kNrDataOutOfRange = 0x0006;
inline constexpr std::uint16_t kNrSubDeviceOutOfRange = 0x0009;

inline constexpr std::uint16_t kQueuedMessage = 0x0020;
inline constexpr std::uint16_t kStatusMessages = 0x0030;
inline constexpr std::uint16_t kDeviceInfo = 0x0060;
inline constexpr std::uint16_t kDeviceModelDescription = 0x0080;
inline constexpr std::uint16_t kManufacturerLabel = 0x0081;
inline constexpr std::uint16_t kDeviceLabel = 0x0082;
inline constexpr std::uint16_t kDmxPersonality = 0x00E0;
inline constexpr std::uint16_t kDmxPersonalityDescription = 0x00E1;
inline constexpr std::uint16_t kDmxStartAddress = 0x00F0;
inline constexpr std::uint16_t kIdentifyDevice = 0x1000;

inline constexpr std::uint64_t kAllDevices = 0xFFFFFFFFFFFFull;
inline constexpr std::size_t kMaxLabel = 32;

// Sum of the start code and the bytes given.
std::uint16_t Checksum(std::span<const std::uint8_t> fromSubStartCode);

} // namespace rdmwire

struct RdmPersonality {
    std::uint16_t footprint = 0;
    std::string description;
};

struct RdmResponder {
    std::uint64_t uid = 0;
    std::string manufacturerLabel;
    std::string modelDescription;
    std::string deviceLabel;
    std::uint16_t modelId = 1;
    std::uint16_t productCategory = 0x0101;
    std::uint32_t softwareVersion = 0x01000000;
    std::vector<RdmPersonality> personalities; // personality n is entry n - 1
    std::uint8_t personality = 1;              // current, from 1
    std::uint16_t startAddress = 1;            // 1 to 512
    bool identify = false;
    // Faults a test can give it: the descriptions of these personalities are answered with a
    // NACK (hardware fault), or not at all.
    std::vector<std::uint8_t> nackedDescriptions;
    std::vector<std::uint8_t> unansweredDescriptions;
    // GETs of these PIDs are answered with ACK_TIMER (0.1 s): the answer waits in the queue
    // for GET QUEUED_MESSAGE, which hands the oldest one over (STATUS_MESSAGES when empty).
    std::vector<std::uint16_t> timedGets;
    struct Queued {
        std::uint16_t pid = 0;
        std::uint8_t type = 0;
        std::vector<std::uint8_t> data;
    };
    std::vector<Queued> queue;
    // GETs of these PIDs are answered in two parts: ACK_OVERFLOW with the first half of the
    // data, then, to the same GET again, ACK with the rest.
    std::vector<std::uint16_t> overflowGets;
    std::map<std::uint16_t, bool> overflowHalfSent;
    // Sub-devices 1..subDevices, reported in DEVICE_INFO; each answers as the root does.
    std::uint16_t subDevices = 0;

    std::map<std::uint16_t, std::uint64_t> gets; // requests answered, by PID
    std::map<std::uint16_t, std::uint64_t> sets;
    std::uint64_t nacks = 0;

    std::uint16_t Footprint() const;
};

struct RdmAnswer {
    std::vector<std::uint8_t> response; // from its sub-start code, checksum included; empty: none
    std::string applied;                // what a SET changed, for the event lines
};

// Handles one request as ArtRdm carries it (from the sub-start code; bytes after the checksum
// are ignored). A request that is malformed, fails its checksum or is for another UID changes
// nothing and gets no answer; a broadcast is applied but not answered; an unknown PID, a wrong
// command class, a wrong length or a value out of range is answered with a NACK and its reason.
RdmAnswer AnswerRdmRequest(RdmResponder& responder, std::span<const std::uint8_t> message);

} // namespace sim
