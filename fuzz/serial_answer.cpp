// A configuration exchange over the serial line with whatever the node answers: the answer
// is shown only when it is a whole response frame, and what is shown is what the frame
// carries at its offsets. The port is closed and the session idle after every exchange.

#include "FuzzCheck.h"
#include "serial/SerialSession.h"

#include <algorithm>
#include <vector>

namespace {

// A line that answers the one read with the fuzzer's bytes.
class AnsweringLine : public serial::SerialLine {
public:
    std::span<const std::uint8_t> answer;
    bool open = false;

    bool Open(const std::string&) override { return open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    bool SetLineParameters(serial::LineMode) override { return true; }
    bool SetBaudRate(std::uint32_t) override { return true; }
    bool WriteByte(std::uint8_t) override { return true; }
    bool SetReadTimeouts(std::uint32_t, std::uint32_t) override { return true; }
    bool WriteBlock(std::span<const std::uint8_t>) override { return true; }
    std::ptrdiff_t ReadBlock(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min(buffer.size(), answer.size());
        std::copy_n(answer.begin(), n, buffer.begin());
        return static_cast<std::ptrdiff_t>(n);
    }
    std::string LastError() const override { return {}; }
};

class RecordingHost : public serial::SerialSessionHost {
public:
    std::vector<serial::NodeConfigAnswer> shown;
    std::size_t logLines = 0;

    std::string PortText() const override { return "COM3"; }
    std::optional<serial::NodeConfigRequest> RequestValues() override {
        return serial::NodeConfigRequest{
            {192, 168, 1, 20}, {255, 255, 255, 0}, {192, 168, 1, 1}, 5, 0};
    }
    void Log(std::string_view line) override {
        FUZZ_CHECK(line.find('\n') == std::string_view::npos);
        ++logLines;
    }
    void ShowAnswer(const serial::NodeConfigAnswer& answer) override { shown.push_back(answer); }
    void SetProgress(int) override {}
    std::span<const std::uint8_t> ImageSlot() const override { return {}; }
    std::uint32_t ImageLength() const override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AnsweringLine line;
    line.answer = fuzzcheck::Bytes(data, size);
    RecordingHost host;
    serial::SerialSession session(line, host);
    const auto kind = static_cast<serial::SerialRequestKind>(size % 3);
    FUZZ_CHECK(session.RequestConfig(kind));
    session.Step();

    FUZZ_CHECK(session.state() == serial::kIdle && !line.IsOpen());
    const std::size_t received = std::min(size, serial::kConfigRxAreaSize);
    const std::span<const std::uint8_t> bytes = line.answer.first(received);
    const bool whole = serial::ClassifyAnswer(bytes) == serial::AnswerKind::Response;
    FUZZ_CHECK(host.shown.size() == (whole ? 1u : 0u));
    if (!whole)
        return 0;
    // The frame starts at the second byte; its parameter data at 24.
    const std::size_t at = 1 + serial::kFrameData;
    FUZZ_CHECK(received >= at + serial::kDataSize);
    const std::uint8_t command = bytes[1 + serial::kFrameCommandClass];
    FUZZ_CHECK(command == serial::kGetCommandResponse || command == serial::kSetCommandResponse);
    const serial::NodeConfigAnswer& shown = host.shown.front();
    FUZZ_CHECK(std::equal(shown.ip.begin(), shown.ip.end(), bytes.begin() + at + serial::kDataIp));
    FUZZ_CHECK(
        std::equal(shown.mask.begin(), shown.mask.end(), bytes.begin() + at + serial::kDataMask));
    FUZZ_CHECK(std::equal(shown.gateway.begin(), shown.gateway.end(),
                          bytes.begin() + at + serial::kDataGateway));
    FUZZ_CHECK(shown.universe ==
               (bytes[at + serial::kDataUniverse] << 8 | bytes[at + serial::kDataUniverse + 1]));
    FUZZ_CHECK(serial::BytesToDotted(shown.ip) ==
               serial::BytesToDotted(bytes.subspan(at + serial::kDataIp, 4)));
    return 0;
}
