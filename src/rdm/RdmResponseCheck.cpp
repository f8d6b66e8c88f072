/*
 * Checks a received ArtRdm's RDM message field by field, matches an answer against the requests
 * recorded as sent, and turns PIDs, NACK reasons and ACK_TIMER delays into log text.
 * CheckRdmResponse runs first on the raw bytes. The line builders read fields without bounds
 * checks, so they rely on a datagram that has already passed it. Sent must record each request
 * before its answer arrives, or the answer is NotAsked. CheckParameterData also serves the joining
 * of ACK_OVERFLOW parts, so a joined answer meets the same PDL rules as a single ACK.
 */
#include "rdm/RdmResponseCheck.h"

#include "rdm/ArtTod.h"
#include "rdm/ControllerUid.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmUidList.h"

#include <cstdio>

namespace rdm {

namespace {

// Big-endian 16-bit read with no bounds check: the caller must already have made sure that both
// bytes lie inside the span.
std::uint16_t U16At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

bool IsLabelPid(std::uint16_t pid) {
    return pid == kPidDeviceModelDescription || pid == kPidManufacturerLabel ||
           pid == kPidDeviceLabel;
}

} // namespace

// The PDL rules of the PIDs whose data the tool decodes, for data-carrying answers.
ResponseFault CheckParameterData(std::uint8_t commandClass, std::uint16_t pid, std::size_t pdl) {
    // Only GET responses are held to these rules; a SET response passes with any PDL.
    if (commandClass != kGetCommandResponse)
        return ResponseFault::None;
    if (pid == kPidDeviceInfo && pdl != kDeviceInfoPdl)
        return ResponseFault::DeviceInfoLength;
    if (IsLabelPid(pid) && pdl > kMaxLabelLength)
        return ResponseFault::LabelTooLong;
    // The minimum covers the personality number and footprint, and the label may add up to the
    // label limit on top; the fault text gives this range as 3 to 35.
    if (pid == kPidDmxPersonalityDescription &&
        (pdl < kPersonalityDescriptionMinPdl ||
         pdl > kPersonalityDescriptionMinPdl + kMaxLabelLength))
        return ResponseFault::PersonalityDescriptionLength;
    return ResponseFault::None;
}

namespace {

// Any class but a SET response is named GET, which relies on the class already having been checked
// as one of the two response classes.
std::string CommandName(std::uint8_t responseClass) {
    return responseClass == kSetCommandResponse ? "SET" : "GET";
}

// Builds the prefix shared by NackLine and AckTimerLine from the source UID, command class and
// PID, e.g. "NACK from 7FF0:00010002 SET DMX_START_ADDRESS: ".
std::string Head(const char* kind, std::span<const std::uint8_t> d) {
    return std::string(kind) + " from " + UidText(ReadUid(d, kSourceUidOffset)) + " " +
           CommandName(d[kCommandClassOffset]) + " " + PidName(U16At(d, kPidOffset)) + ": ";
}

} // namespace

const char* ResponseFaultText(ResponseFault fault) {
    switch (fault) {
    case ResponseFault::None:
        return "none";
    case ResponseFault::ShortDatagram:
        return "ArtRdm too short for an RDM message";
    case ResponseFault::RdmVer:
        return "ArtRdm RdmVer is not 1 (E1.20)";
    case ResponseFault::SubStartCode:
        return "RDM sub-start code is not 0x01";
    case ResponseFault::MessageLengthTooSmall:
        return "RDM message length below 24";
    case ResponseFault::MessagePastDatagram:
        return "RDM message length reaches past the datagram";
    case ResponseFault::PdlMismatch:
        return "RDM parameter data length does not match the message length";
    case ResponseFault::Checksum:
        return "RDM checksum wrong";
    case ResponseFault::NotAResponse:
        return "RDM message is not a GET or SET response";
    case ResponseFault::ResponseType:
        return "RDM response type unknown";
    case ResponseFault::ReasonLength:
        return "RDM NACK or ACK_TIMER without its 2 data bytes";
    case ResponseFault::DeviceInfoLength:
        return "RDM DEVICE_INFO data is not 19 bytes";
    case ResponseFault::LabelTooLong:
        return "RDM label longer than 32 bytes";
    case ResponseFault::PersonalityDescriptionLength:
        return "RDM personality description is not 3 to 35 bytes";
    case ResponseFault::WrongDestination:
        return "RDM response for another controller";
    case ResponseFault::NotAsked:
        return "RDM response to no open request (stale transaction number)";
    case ResponseFault::WrongSource:
        return "RDM response from another UID than the one asked";
    case ResponseFault::WrongParameter:
        return "RDM response for another parameter than the one asked";
    case ResponseFault::UnknownResponder:
        return "RDM response from a UID not in the responder list";
    }
    // Reached only for a value cast into the enum that matches no enumerator.
    return "RDM response malformed";
}

// Each check makes the next one's reads safe: the size test covers the header up to the parameter
// data, and the length test bounds the checksum before it is read. The first failing check decides
// the fault.
ResponseFault CheckRdmResponse(std::span<const std::uint8_t> d) {
    if (d.size() < kParameterDataOffset)
        return ResponseFault::ShortDatagram;
    if (d[kRdmVerOffset] != kRdmVerE120)
        return ResponseFault::RdmVer;
    if (d[kSubStartOffset] != kSubStartCode)
        return ResponseFault::SubStartCode;
    const std::size_t length = d[kMessageLengthOffset];
    if (length < kMinMessageLength)
        return ResponseFault::MessageLengthTooSmall;
    // The start code is not carried: the message holds length - 1 bytes from the sub-start
    // code, then the 2-byte checksum.
    const std::size_t checksumAt = kSubStartOffset + length - 1;
    // Worked: a message length of 24 (no data) puts the checksum at kSubStartOffset + 23, and the
    // datagram must reach two bytes past that.
    if (checksumAt + 2 > d.size())
        return ResponseFault::MessagePastDatagram;
    const std::size_t pdl = d[kPdlOffset];
    // E.g. a DEVICE_INFO answer with PDL 19 must give message length 43; any other pairing means
    // the two length bytes disagree.
    if (length != kMinMessageLength + pdl)
        return ResponseFault::PdlMismatch;
    if (RdmChecksum(d.subspan(kSubStartOffset, length - 1)) != U16At(d, checksumAt))
        return ResponseFault::Checksum;
    const std::uint8_t commandClass = d[kCommandClassOffset];
    if (commandClass != kGetCommandResponse && commandClass != kSetCommandResponse)
        return ResponseFault::NotAResponse;
    // In a response, the port-ID slot holds the response type.
    switch (d[kPortIdOffset]) {
    case kResponseAck:
        return CheckParameterData(commandClass, U16At(d, kPidOffset), pdl);
    case kResponseAckOverflow: // a part: checked once joined
        return ResponseFault::None;
    case kResponseAckTimer:
    case kResponseNack:
        // Exactly the reason code or the delay that NackLine and AckTimerLine read at the
        // parameter-data offset.
        return pdl == 2 ? ResponseFault::None : ResponseFault::ReasonLength;
    default:
        return ResponseFault::ResponseType;
    }
}

// There is one slot per value of the 8-bit transaction number. A new request that reuses an open
// number overwrites the older request, and an answer to the older one is then checked against the
// newer.
void RdmRequestLog::Sent(std::span<const std::uint8_t> artRdm, Clock::time_point now) {
    if (artRdm.size() <= kPdlOffset)
        return;
    Request& r = open_[artRdm[kTransactionOffset]];
    r.uid = ReadUid(artRdm, kDestinationUidOffset);
    r.commandClass = artRdm[kCommandClassOffset];
    r.pid = U16At(artRdm, kPidOffset);
    r.sentAt = now;
    r.open = true;
}

ResponseFault RdmRequestLog::Match(std::span<const std::uint8_t> d, Clock::time_point now,
                                   Request* asked) {
    if (d.size() <= kPdlOffset)
        return ResponseFault::ShortDatagram;
    if (ReadUid(d, kDestinationUidOffset) != ControllerUid())
        return ResponseFault::WrongDestination;
    Request& r = open_[d[kTransactionOffset]];
    // A slot that is still open turns stale once kAnswerTime (3 s) has passed since the send.
    if (!r.open || now - r.sentAt > kAnswerTime)
        return ResponseFault::NotAsked;
    if (ReadUid(d, kSourceUidOffset) != r.uid)
        return ResponseFault::WrongSource;
    // QUEUED_MESSAGE is answered with whatever the responder queued, or STATUS_MESSAGES.
    const bool queued = r.pid == kPidQueuedMessage && r.commandClass == kGetCommand;
    // A response class is the request class plus one, e.g. GET 0x20 is answered with 0x21. For GET
    // QUEUED_MESSAGE only this class test applies.
    if ((!queued && U16At(d, kPidOffset) != r.pid) || d[kCommandClassOffset] != r.commandClass + 1)
        return ResponseFault::WrongParameter;
    // Closing the slot makes any further copy of the same answer NotAsked.
    r.open = false;
    if (asked)
        *asked = r;
    return ResponseFault::None;
}

std::string PidName(std::uint16_t pid) {
    switch (pid) {
    case kPidDeviceInfo:
        return "DEVICE_INFO";
    case kPidDeviceModelDescription:
        return "DEVICE_MODEL_DESCRIPTION";
    case kPidManufacturerLabel:
        return "MANUFACTURER_LABEL";
    case kPidDeviceLabel:
        return "DEVICE_LABEL";
    case kPidDmxPersonality:
        return "DMX_PERSONALITY";
    case kPidDmxPersonalityDescription:
        return "DMX_PERSONALITY_DESCRIPTION";
    case kPidDmxStartAddress:
        return "DMX_START_ADDRESS";
    case kPidIdentifyDevice:
        return "IDENTIFY_DEVICE";
    case kPidQueuedMessage:
        return "QUEUED_MESSAGE";
    case kPidStatusMessages:
        return "STATUS_MESSAGES";
    }
    // "PID 0x", four hex digits and the terminator take 11 of the 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "PID 0x%04X", static_cast<unsigned>(pid));
    return text;
}

std::string NackReasonText(std::uint16_t reason) {
    static constexpr const char* kReasons[] = {
        "unknown PID",
        "format error",
        "hardware fault",
        "proxy reject",
        "write protect",
        "unsupported command class",
        "data out of range",
        "buffer full",
        "packet size unsupported",
        "sub-device out of range",
        "proxy buffer full",
    };
    // Reason codes index the table directly, so the entries must stay in code order: 0x0006 gives
    // "data out of range", and 0x000B or above falls through to the hex text.
    if (reason < std::size(kReasons))
        return kReasons[reason];
    char text[16];
    std::snprintf(text, sizeof text, "reason 0x%04X", static_cast<unsigned>(reason));
    return text;
}

std::string NackLine(std::span<const std::uint8_t> d) {
    return Head("NACK", d) + NackReasonText(U16At(d, kParameterDataOffset));
}

std::string AckTimerLine(std::span<const std::uint8_t> d) {
    // E1.20 gives the estimated response time in tenths of a second.
    const unsigned tenths = U16At(d, kParameterDataOffset);
    char delay[32];
    // Worked: 15 tenths gives "answer in 1.5 s"; 0 gives "0.0 s".
    std::snprintf(delay, sizeof delay, "answer in %u.%u s", tenths / 10, tenths % 10);
    return Head("ACK_TIMER", d) + delay;
}

} // namespace rdm
