#include "serial/SerialSession.h"

#include <algorithm>
#include <charconv>

namespace serial {

std::array<std::uint8_t, kIapHeaderSize> BuildSerialIapHeader(std::uint32_t imageLength) {
    std::array<std::uint8_t, kIapHeaderSize> header{
        kSerialIapHeaderMark,
        static_cast<std::uint8_t>(imageLength >> 24),
        static_cast<std::uint8_t>(imageLength >> 16),
        static_cast<std::uint8_t>(imageLength >> 8),
        static_cast<std::uint8_t>(imageLength),
        0,
    };
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < kIapHeaderSize - 1; ++i)
        sum = static_cast<std::uint8_t>(sum + header[i]);
    header[kIapHeaderSize - 1] = sum;
    return header;
}

PortChoice ParsePortChoice(std::string_view text) {
    PortChoice choice;
    choice.name = std::string(text);
    const std::string_view digits = text.size() > 3 ? text.substr(3) : std::string_view{};
    const bool comName =
        text.substr(0, 3) == "COM" && !digits.empty() && digits.size() <= 5 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (comName) {
        std::from_chars(digits.data(), digits.data() + digits.size(), choice.number);
        choice.logText = std::string(digits);
    } else {
        choice.logText = choice.name;
    }
    return choice;
}

bool SerialSession::SetLine(SerialLine& line) {
    if (state_ != kIdle)
        return false;
    line_ = &line;
    return true;
}

bool SerialSession::RequestConfig(SerialRequestKind kind) {
    if (state_ != kIdle)
        return false;
    requestKind_ = kind; // before the state: the step must see this request's kind
    state_ = kConfigExchange;
    return true;
}

bool SerialSession::StartUpdate() {
    if (state_ != kIdle)
        return false;
    state_ = kOpenForUpdate;
    return true;
}

bool SerialSession::StartTransfer() {
    if (state_ != kLoaderWait || host_.ImageLength() == 0)
        return false;
    state_ = kSendHeader;
    return true;
}

bool SerialSession::EndLoaderWait() {
    if (state_ != kLoaderWait && state_ != kOpenForUpdate)
        return false;
    if (state_ == kLoaderWait)
        line_->Close();
    state_ = kIdle;
    host_.Log("Loader wait ended: the serial port is closed");
    return true;
}

void SerialSession::Step() {
    switch (state_) {
    case kOpenForUpdate:
        StepOpenForUpdate();
        break;
    case kConfigExchange:
        StepConfigExchange();
        break;
    case kLoaderWait:
        StepLoaderWait();
        break;
    case kSendHeader:
        StepSendHeader();
        break;
    case kSendBlocks:
        StepSendBlocks();
        break;
    case kFinish:
        StepFinish();
        break;
    default:
        break;
    }
}

bool SerialSession::OpenPort() {
    const PortChoice port = ParsePortChoice(host_.PortText());
    portNumber_ = port.number;
    host_.Log("串口" + port.logText);
    if (!port.name.empty() && line_->Open(port.name))
        return true;
    host_.Log("打开失败");
    // On this system the reason (no such device, no permission) is what the user can act on.
    const std::string reason = port.name.empty() ? std::string() : line_->LastError();
    if (!reason.empty())
        host_.Log(reason);
    state_ = kIdle;
    return false;
}

void SerialSession::FailPort() {
    host_.Log("串口错误，已关闭: " + line_->LastError());
    line_->Close();
    state_ = kIdle;
    blockOffset_ = 0;
}

void SerialSession::StepOpenForUpdate() {
    if (!OpenPort())
        return;
    if (!line_->SetLineParameters(LineMode::MarkParity) || !line_->SetBaudRate(kLineBaud)) {
        FailPort();
        return;
    }
    host_.Log("初始化成功");
    state_ = kLoaderWait;
    loaderMessages_ = 0;
    loaderWaitTicks_ = 0;
}

void SerialSession::StepConfigExchange() {
    if (!OpenPort())
        return;
    const bool ready = line_->SetLineParameters(LineMode::MarkParity) &&
                       line_->SetBaudRate(kBreakBaud) && line_->WriteByte(kBreakByte) &&
                       line_->SetLineParameters(LineMode::MarkParity) &&
                       line_->SetBaudRate(kLineBaud) && line_->SetReadTimeouts(kAnswerWindowMs, 0);
    if (!ready) {
        FailPort();
        return;
    }
    host_.Log("初始化成功");
    state_ = kIdle; // the exchange is this one step

    const std::optional<NodeConfigRequest> values = host_.RequestValues();
    if (!values) {
        line_->Close();
        return;
    }
    const std::uint8_t length = BuildNodeConfigFrame(tx_, requestKind_, *values);
    const auto frame = std::span<const std::uint8_t>(tx_).first(length);
    host_.Log(SendLengthLine(frame));
    host_.Log(SendDumpLine(frame));
    if (!line_->WriteBlock(frame)) {
        FailPort();
        return;
    }
    const std::ptrdiff_t received = line_->ReadBlock(rx_);
    if (received < 0) {
        FailPort();
        return;
    }
    HandleAnswer(static_cast<std::size_t>(received));
    line_->Close();
}

void SerialSession::HandleAnswer(std::size_t received) {
    received = std::min(received, rx_.size());
    const auto bytes = std::span<const std::uint8_t>(rx_).first(received);
    switch (ClassifyAnswer(bytes)) {
    case AnswerKind::Nothing:
    case AnswerKind::NotResponse:
        return;
    case AnswerKind::TooShort:
        host_.Log(ShortAnswerLine(received));
        return;
    case AnswerKind::Response:
        break;
    }
    const auto frame = bytes.subspan(1);
    host_.Log(ReceiveLengthLine(received, frame));
    host_.Log(ReceiveDumpLine(frame));
    const NodeConfigAnswer answer = ParseAnswer(frame);
    host_.ShowAnswer(answer);
    host_.Log(VersionLine(answer));
}

void SerialSession::StepLoaderWait() {
    const auto marker = std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(kLoaderMarker.data()), kLoaderMarker.size());
    if (!line_->SetLineParameters(LineMode::MarkParity) || !line_->SetBaudRate(kLineBaud) ||
        !line_->WriteBlock(marker)) {
        FailPort();
        return;
    }
    if (++loaderWaitTicks_ >= kLoaderWaitLimitTicks) {
        line_->Close();
        state_ = kIdle;
        host_.Log("No transfer was started within " +
                  std::to_string(kLoaderWaitLimitTicks * 40 / 1000) +
                  " s: loader wait ended, the serial port is closed");
        return;
    }
    if (loaderTicks_++ >= kLoaderTicksPerLine - 1) {
        loaderTicks_ = 0;
        host_.Log("连接。。。灯具重新上电。。。" + std::to_string(loaderMessages_));
        ++loaderMessages_;
    }
}

void SerialSession::StepSendHeader() {
    if (!line_->SetLineParameters(LineMode::SpaceParity) || !line_->SetBaudRate(kLineBaud)) {
        FailPort();
        return;
    }
    const std::uint32_t length = host_.ImageLength();
    const auto header = BuildSerialIapHeader(length);
    host_.Log("开始下载程序 长度:" + std::to_string(length));
    if (!line_->WriteBlock(header)) {
        FailPort();
        return;
    }
    blockOffset_ = 0;
    state_ = kSendBlocks;
}

void SerialSession::StepSendBlocks() {
    const std::uint64_t length = host_.ImageLength();
    if (blockOffset_ >= length + kCrcSize) {
        blockOffset_ = 0;
        state_ = kFinish;
        return;
    }
    // The last block is filled with what follows the CRC in the slot; past the slot's end
    // (never for a loaded image) with zeros.
    const std::span<const std::uint8_t> slot = host_.ImageSlot();
    block_.fill(0);
    if (blockOffset_ < slot.size()) {
        const std::size_t n = std::min<std::size_t>(kIapBlockSize, slot.size() - blockOffset_);
        std::copy_n(slot.begin() + blockOffset_, n, block_.begin());
    }
    if (!line_->WriteBlock(block_)) {
        FailPort();
        return;
    }
    blockOffset_ += kIapBlockSize;
    const std::uint64_t percent = length == 0 ? 100 : std::uint64_t{blockOffset_} * 100 / length;
    host_.SetProgress(static_cast<int>(std::min<std::uint64_t>(percent, 100)));
}

void SerialSession::StepFinish() {
    state_ = kIdle;
    blockOffset_ = 0;
    host_.Log("IAP在线升级下载完成");
    line_->Close();
}

} // namespace serial
