#include "serial/NodeConfigFrame.h"

#include "ScriptedSerialLine.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace serial;

namespace {

// The page's defaults: 2.168.1.168, 255.0.0.0, 2.0.0.1, universe 0, static.
NodeConfigRequest PageDefaults() {
    NodeConfigRequest request;
    request.ip = {2, 168, 1, 168};
    request.mask = {255, 0, 0, 0};
    request.gateway = {2, 0, 0, 1};
    request.universe = 0;
    request.ipMode = 0;
    return request;
}

std::vector<std::uint8_t> Build(SerialRequestKind kind, const NodeConfigRequest& request) {
    std::array<std::uint8_t, kConfigTxAreaSize> tx{};
    tx.fill(0xEE); // stale bytes from an earlier frame must not leak into this one
    const std::uint8_t n = BuildNodeConfigFrame(tx, kind, request);
    return {tx.begin(), tx.begin() + n};
}

} // namespace

TEST(NodeConfigFrame, WriteConfigByteTable) {
    const std::vector<std::uint8_t> expected{
        0xCC, 0x01,                         // start code, sub start code
        0x2C,                               // message length 44
        0x66, 0x66, 0x00, 0x00, 0x00, 0x01, // destination: the serial node
        0x88, 0x88, 0x00, 0x00, 0x00, 0x01, // source: the controller
        0x01,                               // transaction number
        0x01,                               // port ID
        0x00,                               // message count
        0x00, 0x00,                         // sub-device
        0x30,                               // SET_COMMAND
        0x86, 0x85,                         // parameter ID
        0x14,                               // parameter data length 20
        0x02, 0xA8, 0x01, 0xA8,             // IP
        0xFF, 0x00, 0x00, 0x00,             // mask
        0x02, 0x00, 0x00, 0x01,             // gateway
        0x00, 0x00,                         // universe
        0x00,                               // IP mode: static
        0x00,                               // factory flag
        0x00, 0x00, 0x00, 0x00,             // version: never written
        0x06, 0x7D,                         // checksum of bytes 0..43, high byte first
    };
    EXPECT_EQ(Build(SerialRequestKind::WriteConfig, PageDefaults()), expected);
}

TEST(NodeConfigFrame, KindsDifferOnlyInCommandClassOrFactoryFlag) {
    const std::vector<std::uint8_t> write = Build(SerialRequestKind::WriteConfig, PageDefaults());
    struct Case {
        SerialRequestKind kind;
        std::size_t offset;
        std::uint8_t value;
        std::uint16_t checksum;
    };
    for (const Case& c :
         {Case{SerialRequestKind::ReadConfig, kFrameCommandClass, 0x20, 0x066D},
          Case{SerialRequestKind::FactoryReset, kFrameData + kDataFactory, 0xFF, 0x077C}}) {
        std::vector<std::uint8_t> expected = write;
        expected[c.offset] = c.value;
        expected[kFrameChecksum] = static_cast<std::uint8_t>(c.checksum >> 8);
        expected[kFrameChecksum + 1] = static_cast<std::uint8_t>(c.checksum);
        EXPECT_EQ(Build(c.kind, PageDefaults()), expected) << static_cast<int>(c.kind);
    }
}

TEST(NodeConfigFrame, UniverseAndModeFieldsAndFullChecksum) {
    NodeConfigRequest request = PageDefaults();
    request.ip = {255, 255, 255, 255};
    request.mask = {255, 255, 255, 255};
    request.gateway = {255, 255, 255, 255};
    request.universe = 0x7FFF;
    request.ipMode = 1;
    const std::vector<std::uint8_t> frame = Build(SerialRequestKind::FactoryReset, request);
    ASSERT_EQ(frame.size(), kFrameSize);
    EXPECT_EQ(frame[kFrameData + kDataUniverse], 0x7F);
    EXPECT_EQ(frame[kFrameData + kDataUniverse + 1], 0xFF);
    EXPECT_EQ(frame[kFrameData + kDataIpMode], 1);
    // The sum passes 0xFF many times: a byte-wide sum would be wrong here.
    unsigned sum = 0;
    for (std::size_t i = 0; i < kFrameChecksum; ++i)
        sum += frame[i];
    EXPECT_EQ(frame[kFrameChecksum] * 256 + frame[kFrameChecksum + 1], sum & 0xFFFF);
}

TEST(NodeConfigFrame, RefusesAnAreaTooSmall) {
    std::array<std::uint8_t, kFrameSize - 1> tx{};
    EXPECT_EQ(BuildNodeConfigFrame(tx, SerialRequestKind::ReadConfig, PageDefaults()), 0);
}

TEST(NodeConfigFrame, SendLines) {
    const std::vector<std::uint8_t> frame = Build(SerialRequestKind::ReadConfig, PageDefaults());
    EXPECT_EQ(SendLengthLine(frame), "->Send length:46 CMD:0x20 PID:0x8685");
    EXPECT_EQ(SendDumpLine(frame),
              "->CC 01 2C 66 66 00 00 00 01 88 88 00 00 00 01 01 01 00 00 00 20 86 85 14 "
              "02 A8 01 A8 FF 00 00 00 02 00 00 01 00 00 00 00 00 00 00 00 06 6D ");
}

TEST(NodeConfigFrame, DottedAddresses) {
    const Ipv4Bytes invalid{255, 255, 255, 255};
    struct Case {
        const char* text;
        Ipv4Bytes bytes;
    };
    const Case cases[] = {
        {"2.168.1.168", {2, 168, 1, 168}},
        {" 10.0.0.1 ", {10, 0, 0, 1}},
        {"0.0.0.0", {0, 0, 0, 0}},
        {"255.255.255.255", invalid},
        {"", invalid},
        {"1.2.3", invalid},
        {"1.2.3.4.5", invalid},
        {"256.1.1.1", invalid},
        {"1.2.3.", invalid},
        {"1..3.4", invalid},
        {"-1.2.3.4", invalid},
        {"1.2.3.4x", invalid},
        {"0001.2.3.4", invalid},
        {"a.b.c.d", invalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DottedToBytes(c.text), c.bytes) << c.text;
}

TEST(NodeConfigFrame, ClassifiesAnswers) {
    const std::vector<std::uint8_t> data(kDataSize, 0);
    std::vector<std::uint8_t> shortResponse = serialtest::AnswerBytes(kGetCommandResponse, data);
    shortResponse.resize(1 + kFrameData + kDataSize - 1); // last version byte missing
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        AnswerKind kind;
    };
    const Case cases[] = {
        {"nothing", {}, AnswerKind::Nothing},
        {"lead byte only", {0x00}, AnswerKind::TooShort},
        {"no command class yet", {0x00, 0xCC, 0x01, 0x2C}, AnswerKind::TooShort},
        {"echo of the request", serialtest::AnswerBytes(kSetCommand, data),
         AnswerKind::NotResponse},
        {"echo of a read", serialtest::AnswerBytes(kGetCommand, data), AnswerKind::NotResponse},
        {"short response", shortResponse, AnswerKind::TooShort},
        {"GET response", serialtest::AnswerBytes(kGetCommandResponse, data), AnswerKind::Response},
        {"SET response", serialtest::AnswerBytes(kSetCommandResponse, data), AnswerKind::Response},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyAnswer(c.bytes), c.kind) << c.what;
}

TEST(NodeConfigFrame, ParsesAnswerAndLogsIt) {
    const std::vector<std::uint8_t> data{10, 1,   2,    3,    255, 255, 0, 0, 10, 1,
                                         2,  254, 0x12, 0x34, 1,   0,   1, 0, 3,  5};
    std::vector<std::uint8_t> received = serialtest::AnswerBytes(kGetCommandResponse, data);
    received.push_back(0x99); // trailing noise still counts in n and in the dump
    const auto frame = std::span<const std::uint8_t>(received).subspan(1);

    const NodeConfigAnswer answer = ParseAnswer(frame);
    EXPECT_EQ(answer.ip, (Ipv4Bytes{10, 1, 2, 3}));
    EXPECT_EQ(answer.mask, (Ipv4Bytes{255, 255, 0, 0}));
    EXPECT_EQ(answer.gateway, (Ipv4Bytes{10, 1, 2, 254}));
    EXPECT_EQ(answer.universe, 0x1234);
    EXPECT_EQ(answer.ipMode, 1);

    EXPECT_EQ(ReceiveLengthLine(received.size(), frame), "<-Receive length:48 CMD:0x21 PID:0x8685");
    const std::string dump = ReceiveDumpLine(frame);
    EXPECT_EQ(dump.size(), 2 + 3 * 47u); // n - 1 bytes
    EXPECT_EQ(dump.substr(0, 11), "<-CC 01 2C ");
    EXPECT_EQ(dump.substr(dump.size() - 3), "99 ");
    EXPECT_EQ(VersionLine(answer), "<-设备版本1.0.3.5");
}
