#include "serial/SerialSession.h"

#include "ScriptedSerialLine.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using namespace serial;
using serialtest::ScriptedSerialLine;
using Trace = std::vector<std::string>;

namespace {

struct FakeHost : SerialSessionHost {
    std::string port = "COM3";
    std::optional<NodeConfigRequest> values = NodeConfigRequest{};
    std::vector<std::string> log;
    std::vector<NodeConfigAnswer> answers;
    std::vector<int> progress;
    std::vector<std::uint8_t> slot;
    std::uint32_t length = 0;

    std::string PortText() const override { return port; }
    std::optional<NodeConfigRequest> RequestValues() override { return values; }
    void Log(std::string_view line) override { log.emplace_back(line); }
    void ShowAnswer(const NodeConfigAnswer& answer) override { answers.push_back(answer); }
    void SetProgress(int percent) override { progress.push_back(percent); }
    std::span<const std::uint8_t> ImageSlot() const override { return slot; }
    std::uint32_t ImageLength() const override { return length; }
};

class SessionFixture : public ::testing::Test {
protected:
    ScriptedSerialLine line;
    FakeHost host;
    SerialSession session{line, host};

    // Loads an image of `length` bytes plus CRC into a slot whose bytes count up.
    void LoadImage(std::uint32_t length, std::size_t slotSize) {
        host.slot.resize(slotSize);
        std::iota(host.slot.begin(), host.slot.end(), std::uint8_t{0});
        host.length = length;
    }

    // Opens for the update and moves on to the transfer.
    void StartTransfer() {
        ASSERT_TRUE(session.StartUpdate());
        session.Step();
        ASSERT_EQ(session.state(), kLoaderWait);
        ASSERT_TRUE(session.StartTransfer());
        line.Clear();
        host.log.clear();
    }

    // Steps until idle (at most `limit` steps) and returns how many it took.
    int RunToIdle(int limit = 100000) {
        int steps = 0;
        while (session.state() != kIdle && steps < limit) {
            session.Step();
            ++steps;
        }
        return steps;
    }
};

const std::vector<std::uint8_t> kAnswerData{10, 1, 2, 3, 255, 0, 0, 0, 10, 0,
                                            0,  1, 0, 7, 1,   0, 1, 0, 3,  5};

} // namespace

TEST(SerialIapHeader, ByteTable) {
    using Header = std::array<std::uint8_t, kIapHeaderSize>;
    EXPECT_EQ(BuildSerialIapHeader(1000), (Header{0x3A, 0x00, 0x00, 0x03, 0xE8, 0x25}));
    EXPECT_EQ(BuildSerialIapHeader(0), (Header{0x3A, 0, 0, 0, 0, 0x3A}));
    // Each length byte lands in its own place, most significant first; the sum wraps.
    EXPECT_EQ(BuildSerialIapHeader(0x01A0FF04), (Header{0x3A, 0x01, 0xA0, 0xFF, 0x04, 0xDE}));
}

TEST(SerialPortChoice, NamesAndNumbers) {
    struct Case {
        const char* text;
        std::int32_t number;
        const char* log;
    };
    const Case cases[] = {
        {"COM3", 3, "3"},
        {"COM12", 12, "12"},
        {"/dev/ttyUSB0", 0, "/dev/ttyUSB0"},
        {"/dev/pts/7", 0, "/dev/pts/7"},
        {"COMX", 0, "COMX"},
        {"COM", 0, "COM"},
        {"COM123456", 0, "COM123456"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        const PortChoice choice = ParsePortChoice(c.text);
        EXPECT_EQ(choice.name, c.text);
        EXPECT_EQ(choice.number, c.number) << c.text;
        EXPECT_EQ(choice.logText, c.log) << c.text;
    }
}

TEST_F(SessionFixture, ReadConfigExchange) {
    line.replies.push_back(serialtest::AnswerBytes(kGetCommandResponse, kAnswerData));
    ASSERT_TRUE(session.RequestConfig(SerialRequestKind::ReadConfig));
    session.Step();

    EXPECT_EQ(line.trace, (Trace{"open COM3", "mode 2B", "baud 57600", "byte 80", "mode 2B",
                                 "baud 250000", "timeouts 60 0", "write 46", "read 513", "close"}));
    ASSERT_EQ(line.blocks.size(), 1u);
    EXPECT_EQ(line.blocks[0][kFrameCommandClass], kGetCommand);
    ASSERT_EQ(host.log.size(), 7u);
    EXPECT_EQ(host.log[0], "串口3");
    EXPECT_EQ(host.log[1], "初始化成功");
    EXPECT_EQ(host.log[2], "->Send length:46 CMD:0x20 PID:0x8685");
    EXPECT_EQ(host.log[3].substr(0, 5), "->CC ");
    EXPECT_EQ(host.log[4], "<-Receive length:47 CMD:0x21 PID:0x8685");
    EXPECT_EQ(host.log[5].size(), 2 + 3 * 46u);
    EXPECT_EQ(host.log[6], "<-设备版本1.0.3.5");
    ASSERT_EQ(host.answers.size(), 1u);
    EXPECT_EQ(host.answers[0].universe, 7);
    EXPECT_EQ(session.state(), kIdle);
    EXPECT_EQ(session.portNumber(), 3);
}

TEST_F(SessionFixture, AnswersThatShowNothing) {
    struct Case {
        const char* what;
        std::optional<std::vector<std::uint8_t>> reply;
        Trace extraLog; // after the four lines up to the send dump
    };
    std::vector<std::uint8_t> cut = serialtest::AnswerBytes(kSetCommandResponse, kAnswerData);
    cut.resize(30);
    const Case cases[] = {
        {"silence", std::nullopt, {}},
        {"echo of the request", serialtest::AnswerBytes(kSetCommand, kAnswerData), {}},
        {"cut-off response", cut, {"<-Receive length:30 short answer ignored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line.Clear();
        host.log.clear();
        if (c.reply)
            line.replies.push_back(*c.reply);
        ASSERT_TRUE(session.RequestConfig(SerialRequestKind::WriteConfig));
        session.Step();
        EXPECT_TRUE(host.answers.empty());
        ASSERT_EQ(host.log.size(), 4 + c.extraLog.size());
        EXPECT_EQ(Trace(host.log.begin() + 4, host.log.end()), c.extraLog);
        EXPECT_EQ(line.trace.back(), "close");
        EXPECT_FALSE(line.open);
        EXPECT_EQ(session.state(), kIdle);
    }
}

TEST_F(SessionFixture, PortThatDoesNotOpen) {
    line.openWorks = false;
    ASSERT_TRUE(session.RequestConfig(SerialRequestKind::ReadConfig));
    session.Step();
    EXPECT_EQ(host.log, (Trace{"串口3", "打开失败", "No such file or directory"}));
    EXPECT_EQ(line.trace, (Trace{"open COM3"}));
    EXPECT_EQ(session.state(), kIdle);

    line.Clear();
    host.log.clear();
    ASSERT_TRUE(session.StartUpdate());
    session.Step();
    EXPECT_EQ(host.log, (Trace{"串口3", "打开失败", "No such file or directory"}));
    EXPECT_EQ(session.state(), kIdle);
}

TEST_F(SessionFixture, EmptyPortListOpensNothing) {
    host.port.clear();
    ASSERT_TRUE(session.RequestConfig(SerialRequestKind::ReadConfig));
    session.Step();
    EXPECT_EQ(host.log, (Trace{"串口", "打开失败"}));
    EXPECT_TRUE(line.trace.empty());
    EXPECT_EQ(session.state(), kIdle);
}

TEST_F(SessionFixture, PortFailingDuringExchangeIsClosed) {
    line.readFails = true;
    ASSERT_TRUE(session.RequestConfig(SerialRequestKind::ReadConfig));
    session.Step();
    EXPECT_EQ(host.log.back(), "串口错误，已关闭: read: Input/output error");
    EXPECT_EQ(line.trace.back(), "close");
    EXPECT_EQ(session.state(), kIdle);
}

TEST_F(SessionFixture, UnreadableBoxSendsNothing) {
    host.values.reset();
    ASSERT_TRUE(session.RequestConfig(SerialRequestKind::WriteConfig));
    session.Step();
    EXPECT_TRUE(line.blocks.empty());
    EXPECT_EQ(line.trace.back(), "close");
    EXPECT_EQ(session.state(), kIdle);
}

TEST_F(SessionFixture, RequestsOnlyFromTheirState) {
    LoadImage(8, 256);
    ASSERT_TRUE(session.RequestConfig(SerialRequestKind::ReadConfig));
    // A second request before the step neither replaces the first nor starts anything.
    EXPECT_FALSE(session.RequestConfig(SerialRequestKind::WriteConfig));
    EXPECT_FALSE(session.StartUpdate());
    EXPECT_FALSE(session.StartTransfer());
    EXPECT_EQ(session.requestKind(), SerialRequestKind::ReadConfig);
    EXPECT_EQ(session.state(), kConfigExchange);
    session.Step();
    ASSERT_EQ(line.blocks.size(), 1u);
    EXPECT_EQ(line.blocks[0][kFrameCommandClass], kGetCommand);

    EXPECT_FALSE(session.StartTransfer()); // idle
    ASSERT_TRUE(session.StartUpdate());
    EXPECT_FALSE(session.RequestConfig(SerialRequestKind::ReadConfig));
    EXPECT_FALSE(session.StartTransfer()); // not yet waiting for the loader
    session.Step();
    EXPECT_FALSE(session.RequestConfig(SerialRequestKind::ReadConfig));
    EXPECT_TRUE(session.StartTransfer());
    EXPECT_FALSE(session.StartTransfer());
}

TEST_F(SessionFixture, LoaderWaitSendsMarkerEveryStepAndLogsEvery32) {
    ASSERT_TRUE(session.StartUpdate());
    session.Step();
    EXPECT_EQ(line.trace, (Trace{"open COM3", "mode 2B", "baud 250000"}));
    EXPECT_EQ(host.log, (Trace{"串口3", "初始化成功"}));
    host.log.clear();
    line.Clear();

    for (int step = 1; step <= 64; ++step) {
        session.Step();
        if (step < 32) {
            EXPECT_TRUE(host.log.empty()) << step;
        } else if (step == 32) {
            EXPECT_EQ(host.log, (Trace{"连接。。。灯具重新上电。。。0"}));
        }
    }
    EXPECT_EQ(host.log, (Trace{"连接。。。灯具重新上电。。。0", "连接。。。灯具重新上电。。。1"}));
    ASSERT_EQ(line.blocks.size(), 64u);
    EXPECT_EQ(std::string(line.blocks[0].begin(), line.blocks[0].end()), kLoaderMarker);
    EXPECT_EQ(Trace(line.trace.begin(), line.trace.begin() + 3),
              (Trace{"mode 2B", "baud 250000", "write 25"}));
    EXPECT_EQ(session.state(), kLoaderWait);
    EXPECT_TRUE(line.open);
}

TEST_F(SessionFixture, TheLoaderWaitIsLeftByRequestOrAfterThreeMinutesClosingThePort) {
    ASSERT_TRUE(session.StartUpdate());
    session.Step();
    ASSERT_EQ(session.state(), kLoaderWait);
    EXPECT_FALSE(session.StartTransfer()) << "never an image of length 0";
    host.log.clear();
    EXPECT_TRUE(session.EndLoaderWait());
    EXPECT_EQ(session.state(), kIdle);
    EXPECT_FALSE(line.open);
    EXPECT_EQ(host.log, (Trace{"Loader wait ended: the serial port is closed"}));
    EXPECT_FALSE(session.EndLoaderWait());

    ASSERT_TRUE(session.StartUpdate());
    session.Step();
    for (std::uint32_t step = 1; step < kLoaderWaitLimitTicks; ++step)
        session.Step();
    EXPECT_EQ(session.state(), kLoaderWait);
    session.Step();
    EXPECT_EQ(session.state(), kIdle);
    EXPECT_FALSE(line.open);
    EXPECT_EQ(host.log.back(),
              "No transfer was started within 180 s: loader wait ended, the serial port is closed");
}

TEST_F(SessionFixture, TransferOfThousandBytes) {
    LoadImage(1000, 2048);
    StartTransfer();

    session.Step(); // header
    EXPECT_EQ(line.trace, (Trace{"mode 3B", "baud 250000", "write 6"}));
    EXPECT_EQ(line.blocks[0], (std::vector<std::uint8_t>{0x3A, 0x00, 0x00, 0x03, 0xE8, 0x25}));
    EXPECT_EQ(host.log, (Trace{"开始下载程序 长度:1000"}));

    const int steps = RunToIdle();
    EXPECT_EQ(steps, 4 + 2); // four blocks, then the step to Finish and Finish itself
    ASSERT_EQ(line.blocks.size(), 1u + 4u);
    for (std::size_t b = 0; b < 4; ++b) // 1004 bytes of image and CRC, 20 bytes of fill
        EXPECT_EQ(line.blocks[1 + b], std::vector<std::uint8_t>(host.slot.begin() + 256 * b,
                                                                host.slot.begin() + 256 * (b + 1)))
            << b;
    EXPECT_EQ(host.progress, (std::vector<int>{25, 51, 76, 100}));
    EXPECT_EQ(host.log.back(), "IAP在线升级下载完成");
    EXPECT_EQ(line.trace.back(), "close");
    EXPECT_EQ(session.blockOffset(), 0u);
}

TEST_F(SessionFixture, BlockCounts) {
    struct Case {
        std::uint32_t length;
        std::size_t slotSize;
        std::size_t blocks;
    };
    // 252: image and CRC fill exactly one block. 256 in a slot of 260: the fill of the last
    // block lies past the slot and goes out as zeros.
    for (const Case& c : {Case{252, 1024, 1}, Case{256, 260, 2}}) {
        SCOPED_TRACE(c.length);
        LoadImage(c.length, c.slotSize);
        StartTransfer();
        RunToIdle();
        ASSERT_EQ(line.blocks.size(), 1 + c.blocks);
        for (std::size_t b = 1; b < line.blocks.size(); ++b)
            EXPECT_EQ(line.blocks[b].size(), kIapBlockSize);
        EXPECT_EQ(host.progress.back(), 100);
        if (c.slotSize == 260) {
            EXPECT_EQ(line.blocks[2][3], host.slot[259]);
            EXPECT_EQ(line.blocks[2][4], 0);
        }
        host.progress.clear();
    }
}

TEST_F(SessionFixture, PortLostDuringTransferEndsOnce) {
    LoadImage(4096, 8192);
    StartTransfer();
    line.writeBlocksBeforeFailure = 3; // header and two blocks
    for (int i = 0; i < 50; ++i)
        session.Step();
    EXPECT_EQ(host.log,
              (Trace{"开始下载程序 长度:4096", "串口错误，已关闭: write: Input/output error"}));
    EXPECT_EQ(session.state(), kIdle);
    EXPECT_EQ(session.blockOffset(), 0u);
    EXPECT_FALSE(line.open);
    EXPECT_EQ(line.trace.back(), "close");

    // The same during the loader wait.
    line = ScriptedSerialLine{};
    host.log.clear();
    ASSERT_TRUE(session.StartUpdate());
    session.Step();
    line.writeBlocksBeforeFailure = 5;
    for (int i = 0; i < 50; ++i)
        session.Step();
    EXPECT_EQ(line.blocks.size(), 5u);
    EXPECT_EQ(host.log.back(), "串口错误，已关闭: write: Input/output error");
    EXPECT_EQ(session.state(), kIdle);
}
