#include "sim/RdmResponder.h"

#include <algorithm>

namespace sim {

using namespace rdmwire;

namespace {

std::uint8_t ByteAt(std::span<const std::uint8_t> m, std::size_t offset) {
    return offset < m.size() ? m[offset] : 0;
}

std::uint16_t U16At(std::span<const std::uint8_t> m, std::size_t offset) {
    return static_cast<std::uint16_t>((ByteAt(m, offset) << 8) | ByteAt(m, offset + 1));
}

std::uint64_t UidAt(std::span<const std::uint8_t> m, std::size_t offset) {
    std::uint64_t uid = 0;
    for (std::size_t i = 0; i < 6; ++i)
        uid = (uid << 8) | ByteAt(m, offset + i);
    return uid;
}

void PutUid(std::vector<std::uint8_t>& out, std::uint64_t uid) {
    for (int shift = 40; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(uid >> shift));
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
    const std::size_t n = std::min(text.size(), kMaxLabel);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

struct Request {
    std::uint64_t destination = 0;
    std::uint64_t source = 0;
    std::uint8_t transaction = 0;
    std::uint16_t subDevice = 0;
    std::uint8_t commandClass = 0;
    std::uint16_t pid = 0;
    std::span<const std::uint8_t> data;
};

// The request if it is framed as E1.20 says: sub-start code, a message length that covers
// the header and agrees with the PDL, and a matching checksum.
bool Decode(std::span<const std::uint8_t> m, Request* r) {
    if (m.size() < kMinMessageLength - 1 + 2 || m[0] != kSubStartCode)
        return false;
    const std::size_t length = m[kMessageLength];
    if (length < kMinMessageLength || length != kMinMessageLength + m[kPdl])
        return false;
    const std::size_t body = length - 1; // bytes from the sub-start code to the last data byte
    if (m.size() < body + 2)
        return false;
    if (Checksum(m.first(body)) != U16At(m, body))
        return false;
    r->destination = UidAt(m, kDestination);
    r->source = UidAt(m, kSource);
    r->transaction = m[kTransaction];
    r->subDevice = U16At(m, kSubDevice);
    r->commandClass = m[kCommandClass];
    r->pid = U16At(m, kPid);
    r->data = m.subspan(kData, m[kPdl]);
    return true;
}

bool AddressedTo(const RdmResponder& responder, std::uint64_t destination, bool* broadcast) {
    const std::uint64_t manufacturerAll = (responder.uid & 0xFFFF00000000ull) | 0xFFFFFFFFull;
    *broadcast = destination == kAllDevices || destination == manufacturerAll;
    return *broadcast || destination == responder.uid;
}

std::vector<std::uint8_t> Response(const RdmResponder& responder, const Request& r,
                                   std::uint8_t type, std::span<const std::uint8_t> data,
                                   std::uint8_t messageCount = 0) {
    std::vector<std::uint8_t> out;
    out.push_back(kSubStartCode);
    out.push_back(static_cast<std::uint8_t>(kMinMessageLength + data.size()));
    PutUid(out, r.source);
    PutUid(out, responder.uid);
    out.push_back(r.transaction);
    out.push_back(type);
    out.push_back(messageCount); // answers waiting in the queue
    Put16(out, r.subDevice);
    out.push_back(static_cast<std::uint8_t>(r.commandClass + 1));
    Put16(out, r.pid);
    out.push_back(static_cast<std::uint8_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    Put16(out, Checksum(out));
    return out;
}

std::vector<std::uint8_t> Nack(RdmResponder& responder, const Request& r, std::uint16_t reason) {
    ++responder.nacks;
    const std::uint8_t data[2] = {static_cast<std::uint8_t>(reason >> 8),
                                  static_cast<std::uint8_t>(reason)};
    return Response(responder, r, kNack, data);
}

std::vector<std::uint8_t> Get(RdmResponder& d, const Request& r) {
    std::vector<std::uint8_t> data;
    const std::size_t expectedPdl = r.pid == kDmxPersonalityDescription ? 1 : 0;
    switch (r.pid) {
    case kDeviceInfo:
    case kDeviceModelDescription:
    case kManufacturerLabel:
    case kDeviceLabel:
    case kDmxPersonality:
    case kDmxPersonalityDescription:
    case kDmxStartAddress:
    case kIdentifyDevice:
        if (r.data.size() != expectedPdl)
            return Nack(d, r, kNrFormatError);
        break;
    default:
        return Nack(d, r, kNrUnknownPid);
    }
    switch (r.pid) {
    case kDeviceInfo:
        Put16(data, 0x0100); // RDM protocol version 1.0
        Put16(data, d.modelId);
        Put16(data, d.productCategory);
        Put16(data, static_cast<std::uint16_t>(d.softwareVersion >> 16));
        Put16(data, static_cast<std::uint16_t>(d.softwareVersion));
        Put16(data, d.Footprint());
        data.push_back(d.personality);
        data.push_back(static_cast<std::uint8_t>(d.personalities.size()));
        Put16(data, d.Footprint() == 0 ? 0xFFFF : d.startAddress);
        Put16(data, d.subDevices);
        data.push_back(0); // sensors
        break;
    case kDeviceModelDescription:
        PutText(data, d.modelDescription);
        break;
    case kManufacturerLabel:
        PutText(data, d.manufacturerLabel);
        break;
    case kDeviceLabel:
        PutText(data, d.deviceLabel);
        break;
    case kDmxPersonality:
        data.push_back(d.personality);
        data.push_back(static_cast<std::uint8_t>(d.personalities.size()));
        break;
    case kDmxPersonalityDescription: {
        const std::uint8_t n = r.data[0];
        if (n < 1 || n > d.personalities.size())
            return Nack(d, r, kNrDataOutOfRange);
        if (std::ranges::find(d.unansweredDescriptions, n) != d.unansweredDescriptions.end())
            return {};
        if (std::ranges::find(d.nackedDescriptions, n) != d.nackedDescriptions.end())
            return Nack(d, r, kNrHardwareFault);
        data.push_back(n);
        Put16(data, d.personalities[n - 1].footprint);
        PutText(data, d.personalities[n - 1].description);
        break;
    }
    case kDmxStartAddress:
        Put16(data, d.Footprint() == 0 ? 0xFFFF : d.startAddress);
        break;
    case kIdentifyDevice:
        data.push_back(d.identify ? 1 : 0);
        break;
    }
    ++d.gets[r.pid];
    return Response(d, r, kAck, data);
}

std::vector<std::uint8_t> Set(RdmResponder& d, const Request& r, std::string* applied) {
    const std::span<const std::uint8_t> v = r.data;
    switch (r.pid) {
    case kDeviceLabel:
        if (v.size() > kMaxLabel)
            return Nack(d, r, kNrFormatError);
        d.deviceLabel.assign(v.begin(), v.end());
        *applied = "DEVICE_LABEL \"" + d.deviceLabel + "\"";
        break;
    case kDmxPersonality:
        if (v.size() != 1)
            return Nack(d, r, kNrFormatError);
        if (v[0] < 1 || v[0] > d.personalities.size())
            return Nack(d, r, kNrDataOutOfRange);
        d.personality = v[0];
        *applied = "DMX_PERSONALITY " + std::to_string(v[0]);
        break;
    case kDmxStartAddress: {
        if (v.size() != 2)
            return Nack(d, r, kNrFormatError);
        const std::uint16_t address = U16At(v, 0);
        if (address < 1 || address > 512)
            return Nack(d, r, kNrDataOutOfRange);
        d.startAddress = address;
        *applied = "DMX_START_ADDRESS " + std::to_string(address);
        break;
    }
    case kIdentifyDevice:
        if (v.size() != 1)
            return Nack(d, r, kNrFormatError);
        if (v[0] > 1)
            return Nack(d, r, kNrDataOutOfRange);
        d.identify = v[0] == 1;
        *applied = d.identify ? "IDENTIFY_DEVICE on" : "IDENTIFY_DEVICE off";
        break;
    case kDeviceInfo:
    case kDeviceModelDescription:
    case kManufacturerLabel:
    case kDmxPersonalityDescription:
        return Nack(d, r, kNrUnsupportedCommandClass);
    default:
        return Nack(d, r, kNrUnknownPid);
    }
    ++d.sets[r.pid];
    return Response(d, r, kAck, {});
}

} // namespace

std::uint16_t rdmwire::Checksum(std::span<const std::uint8_t> fromSubStartCode) {
    std::uint32_t sum = kStartCode;
    for (std::uint8_t b : fromSubStartCode)
        sum += b;
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::uint16_t RdmResponder::Footprint() const {
    if (personality < 1 || personality > personalities.size())
        return 0;
    return personalities[personality - 1].footprint;
}

namespace {

// The answer is kept for GET QUEUED_MESSAGE; the request gets ACK_TIMER.
std::vector<std::uint8_t> Queue(RdmResponder& d, const Request& r,
                                const std::vector<std::uint8_t>& answer) {
    RdmResponder::Queued q;
    q.pid = r.pid;
    q.type = answer.at(kPortOrResponseType);
    q.data.assign(answer.begin() + kData, answer.begin() + kData + answer.at(kPdl));
    d.queue.push_back(std::move(q));
    const std::uint8_t tenths[2] = {0x00, 0x01};
    return Response(d, r, kAckTimer, tenths, static_cast<std::uint8_t>(d.queue.size()));
}

// The answer's data in two parts: the first with ACK_OVERFLOW, the rest to the next GET.
std::vector<std::uint8_t> InParts(RdmResponder& d, const Request& r,
                                  const std::vector<std::uint8_t>& answer) {
    if (answer.at(kPortOrResponseType) != kAck)
        return answer;
    const std::span<const std::uint8_t> data(answer.data() + kData, answer.at(kPdl));
    const std::size_t half = data.size() / 2;
    bool& secondNext = d.overflowHalfSent[r.pid];
    const bool first = !secondNext;
    secondNext = first;
    return first ? Response(d, r, kAckOverflow, data.first(half))
                 : Response(d, r, kAck, data.subspan(half));
}

std::vector<std::uint8_t> HandOverQueued(RdmResponder& d, const Request& r) {
    if (r.data.size() != 1)
        return Nack(d, r, kNrFormatError);
    Request as = r;
    if (d.queue.empty()) {
        as.pid = kStatusMessages; // nothing queued: no status messages either
        return Response(d, as, kAck, {});
    }
    const RdmResponder::Queued q = d.queue.front();
    d.queue.erase(d.queue.begin());
    as.pid = q.pid;
    return Response(d, as, q.type, q.data, static_cast<std::uint8_t>(d.queue.size()));
}

} // namespace

RdmAnswer AnswerRdmRequest(RdmResponder& responder, std::span<const std::uint8_t> message) {
    RdmAnswer answer;
    Request r;
    bool broadcast = false;
    if (!Decode(message, &r) || !AddressedTo(responder, r.destination, &broadcast))
        return answer;
    // The root and its sub-devices, which answer alike; 0xFFFF (all of them) is for SET only.
    const bool rootDevice =
        r.subDevice <= responder.subDevices || (r.subDevice == 0xFFFF && r.commandClass == kSet);
    std::vector<std::uint8_t> response;
    const bool timed = std::find(responder.timedGets.begin(), responder.timedGets.end(), r.pid) !=
                       responder.timedGets.end();
    if (!rootDevice)
        response = Nack(responder, r, kNrSubDeviceOutOfRange);
    else if (r.commandClass == kGet && r.pid == kQueuedMessage && !broadcast)
        response = HandOverQueued(responder, r);
    else if (r.commandClass == kGet && timed && !broadcast)
        response = Queue(responder, r, Get(responder, r));
    else if (r.commandClass == kGet && !broadcast &&
             std::find(responder.overflowGets.begin(), responder.overflowGets.end(), r.pid) !=
                 responder.overflowGets.end())
        response = InParts(responder, r, Get(responder, r));
    else if (r.commandClass == kGet)
        response = broadcast ? std::vector<std::uint8_t>{} : Get(responder, r);
    else if (r.commandClass == kSet)
        response = Set(responder, r, &answer.applied);
    else
        response = Nack(responder, r, kNrUnsupportedCommandClass);
    if (!broadcast)
        answer.response = std::move(response);
    return answer;
}

} // namespace sim
