#include "serial/NodeConfigFrame.h"

#include <algorithm>
#include <charconv>

namespace serial {

namespace {

void AppendHex2(std::string& out, std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string CommandText(std::span<const std::uint8_t> frame) {
    std::string text = " CMD:0x";
    AppendHex2(text, frame[kFrameCommandClass]);
    text += " PID:0x";
    AppendHex2(text, frame[kFrameParameterId]);
    AppendHex2(text, frame[kFrameParameterId + 1]);
    return text;
}

Ipv4Bytes ReadIpv4(std::span<const std::uint8_t> data, std::size_t offset) {
    return {data[offset], data[offset + 1], data[offset + 2], data[offset + 3]};
}

} // namespace

Ipv4Bytes DottedToBytes(std::string_view text) {
    constexpr Ipv4Bytes kInvalid{0xFF, 0xFF, 0xFF, 0xFF};
    text = Trim(text);
    Ipv4Bytes bytes{};
    for (std::size_t part = 0; part < bytes.size(); ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.')
                return kInvalid;
            text.remove_prefix(1);
        }
        // Up to three digits, no sign.
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        if (digits == 0 || digits > 3)
            return kInvalid;
        unsigned value = 0;
        std::from_chars(text.data(), text.data() + digits, value);
        if (value > 255)
            return kInvalid;
        bytes[part] = static_cast<std::uint8_t>(value);
        text.remove_prefix(digits);
    }
    return text.empty() ? bytes : kInvalid;
}

std::string BytesToDotted(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += '.';
        text += std::to_string(bytes[i]);
    }
    return text;
}

std::uint16_t FrameChecksum(std::span<const std::uint8_t> bytes) {
    std::uint16_t sum = 0;
    for (std::uint8_t b : bytes)
        sum = static_cast<std::uint16_t>(sum + b);
    return sum;
}

std::uint8_t BuildNodeConfigFrame(std::span<std::uint8_t> tx, SerialRequestKind kind,
                                  const NodeConfigRequest& request) {
    if (tx.size() < kFrameSize)
        return 0;
    std::fill_n(tx.begin(), kFrameSize, std::uint8_t{0});
    tx[kFrameStartCode] = kStartCode;
    tx[kFrameSubStartCode] = kSubStartCode;
    std::copy(kSerialNodeUid.begin(), kSerialNodeUid.end(), tx.begin() + kFrameDestinationUid);
    std::copy(kControllerUid.begin(), kControllerUid.end(), tx.begin() + kFrameSourceUid);
    tx[kFramePortId] = 1;
    tx[kFrameMessageCount] = 0;
    tx[kFrameSubDevice] = 0;
    tx[kFrameSubDevice + 1] = 0;

    const bool read = kind == SerialRequestKind::ReadConfig;
    tx[kFrameCommandClass] = read ? kGetCommand : kSetCommand;
    tx[kFrameParameterId] = static_cast<std::uint8_t>(kNodeConfigPid >> 8);
    tx[kFrameParameterId + 1] = static_cast<std::uint8_t>(kNodeConfigPid & 0xFF);
    tx[kFrameDataLength] = static_cast<std::uint8_t>(kDataSize);

    const auto data = tx.subspan(kFrameData, kDataSize);
    std::copy(request.ip.begin(), request.ip.end(), data.begin() + kDataIp);
    std::copy(request.mask.begin(), request.mask.end(), data.begin() + kDataMask);
    std::copy(request.gateway.begin(), request.gateway.end(), data.begin() + kDataGateway);
    data[kDataUniverse] = static_cast<std::uint8_t>(request.universe >> 8);
    data[kDataUniverse + 1] = static_cast<std::uint8_t>(request.universe & 0xFF);
    data[kDataIpMode] = request.ipMode;
    data[kDataFactory] = kind == SerialRequestKind::FactoryReset ? kFactoryFlag : 0x00;

    // Every frame is transaction 1: the byte is cleared above and counted once here.
    tx[kFrameTransaction] = static_cast<std::uint8_t>(tx[kFrameTransaction] + 1);
    const auto messageLength = static_cast<std::uint8_t>(kDataSize + kFrameData);
    tx[kFrameMessageLength] = messageLength;

    const std::uint16_t sum = FrameChecksum(tx.first(messageLength));
    tx[kFrameChecksum] = static_cast<std::uint8_t>(sum >> 8);
    tx[kFrameChecksum + 1] = static_cast<std::uint8_t>(sum & 0xFF);
    return static_cast<std::uint8_t>(messageLength + 2);
}

AnswerKind ClassifyAnswer(std::span<const std::uint8_t> received) {
    if (received.empty())
        return AnswerKind::Nothing;
    const auto frame = received.subspan(1);
    if (frame.size() > kFrameCommandClass) {
        const std::uint8_t commandClass = frame[kFrameCommandClass];
        if (commandClass != kGetCommandResponse && commandClass != kSetCommandResponse)
            return AnswerKind::NotResponse;
    }
    if (frame.size() < kFrameData + kDataSize)
        return AnswerKind::TooShort;
    return AnswerKind::Response;
}

NodeConfigAnswer ParseAnswer(std::span<const std::uint8_t> frame) {
    NodeConfigAnswer answer;
    if (frame.size() < kFrameData + kDataSize)
        return answer;
    const auto data = frame.subspan(kFrameData, kDataSize);
    answer.ip = ReadIpv4(data, kDataIp);
    answer.mask = ReadIpv4(data, kDataMask);
    answer.gateway = ReadIpv4(data, kDataGateway);
    answer.universe =
        static_cast<std::uint16_t>(data[kDataUniverse] * 256 + data[kDataUniverse + 1]);
    answer.ipMode = data[kDataIpMode];
    std::copy_n(data.begin() + kDataVersion, answer.version.size(), answer.version.begin());
    return answer;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        AppendHex2(text, b);
        text += ' ';
    }
    return text;
}

std::string SendLengthLine(std::span<const std::uint8_t> frame) {
    return "->Send length:" + std::to_string(frame[kFrameMessageLength] + 2) + CommandText(frame);
}

std::string SendDumpLine(std::span<const std::uint8_t> frame) {
    return "->" + HexBytes(frame);
}

std::string ReceiveLengthLine(std::size_t received, std::span<const std::uint8_t> frame) {
    return "<-Receive length:" + std::to_string(received) + CommandText(frame);
}

std::string ReceiveDumpLine(std::span<const std::uint8_t> frame) {
    return "<-" + HexBytes(frame);
}

std::string ShortAnswerLine(std::size_t received) {
    return "<-Receive length:" + std::to_string(received) + " short answer ignored";
}

std::string VersionLine(const NodeConfigAnswer& answer) {
    return "<-设备版本" + BytesToDotted(answer.version);
}

} // namespace serial
