/*
 * Tests the ICMP echo code from packet bytes up to the window's ping button. The icmp functions
 * are checked directly: the checksum, the layout BuildEchoRequest writes, and the checks
 * ParseEchoReply makes before accepting a reply, with or without a leading IPv4 header. The window
 * tests put FakeEcho in as the transport of the form's ICMP client and give NetTools a test clock.
 * They then click the ping button and call PingPoll in steps of kPingPollMs. Each series logs a
 * header line and then one result per attempt, and a last test pings the real loopback address
 * where the machine allows an ICMP socket.
 */
#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "net/IcmpClient.h"
#include "net/IcmpPacket.h"
#include "net/NetTools.h"
#include "ui/LogView.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(IcmpPacket, ChecksumIsTheOnesComplementSum) {
    // The worked example of RFC 1071, and an odd length padded with a zero byte.
    EXPECT_EQ(icmp::Checksum(Bytes{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}), 0x220d);
    // With an odd length the last byte is the high half of a final word: 0x0001 + 0xF200 = 0xF201,
    // then complemented.
    EXPECT_EQ(icmp::Checksum(Bytes{0x00, 0x01, 0xf2}), static_cast<std::uint16_t>(~0xf201));
    // Nothing to sum leaves 0, whose complement is 0xFFFF.
    EXPECT_EQ(icmp::Checksum(Bytes{}), 0xffff);
}

TEST(IcmpPacket, EchoRequestLayout) {
    const Bytes payload = {'a', 'b', 'c', 'd'};
    std::array<std::uint8_t, 16> out;
    out.fill(0xEE);
    // The message is 8 header bytes plus the payload, 12 here, and that length is returned.
    ASSERT_EQ(icmp::BuildEchoRequest(out, 0x1234, 0x0001, payload), 12u);
    // The checksum is the sum of the big-endian words with its own field zero: 0x0800 + 0x1234 +
    // 0x0001 + 0x6162 + 0x6364 = 0xDEFB, complemented to 0x2104.
    const Bytes expected = {
        0x08, 0x00,             // type echo request, code 0
        0x21, 0x04,             // checksum over the whole message
        0x12, 0x34,             // identifier
        0x00, 0x01,             // sequence number
        'a',  'b',  'c',  'd',  // payload
        0xEE, 0xEE, 0xEE, 0xEE, // beyond the message: untouched
    };
    EXPECT_EQ(Bytes(out.begin(), out.end()), expected);
    std::array<std::uint8_t, 11> shortOut{};
    // An 11-byte buffer cannot hold the 12-byte message, so the result is 0.
    EXPECT_EQ(icmp::BuildEchoRequest(shortOut, 1, 1, payload), 0u);
}

// Builds a valid reply from the request layout. Changing the type changes the sum, so the checksum
// is recomputed, and the field is zeroed first because the sum covers it.
Bytes Reply(std::uint16_t id, std::uint16_t sequence, std::size_t payloadSize) {
    Bytes message(icmp::kHeaderSize + payloadSize, 0x5A);
    const Bytes payload(payloadSize, 0x5A);
    icmp::BuildEchoRequest(message, id, sequence, payload);
    message[icmp::kType] = icmp::kEchoReply;
    message[icmp::kChecksum] = message[icmp::kChecksum + 1] = 0;
    const std::uint16_t sum = icmp::Checksum(message);
    message[icmp::kChecksum] = static_cast<std::uint8_t>(sum >> 8);
    message[icmp::kChecksum + 1] = static_cast<std::uint8_t>(sum);
    return message;
}

// 0x45 is IPv4 with a 5-word, 20-byte header. The TTL sits at byte 8, the protocol at byte 9 (1 is
// ICMP), and both addresses are 127.0.0.1. Total length and header checksum stay zero, and the
// parser accepts them so.
Bytes WithIpHeader(const Bytes& message, std::uint8_t ttl, std::uint8_t protocol = 1) {
    const std::array<std::uint8_t, 20> header = {0x45, 0, 0,   0, 0, 0, 0,   0, ttl, protocol,
                                                 0,    0, 127, 0, 0, 1, 127, 0, 0,   1};
    Bytes packet(header.size() + message.size());
    std::copy(header.begin(), header.end(), packet.begin());
    std::copy(message.begin(), message.end(), packet.begin() + header.size());
    return packet;
}

TEST(IcmpPacket, EchoRepliesAreCheckedBeforeTheyAreTaken) {
    const Bytes reply = Reply(0x4242, 7, 32);
    // false: the bytes begin with the ICMP message, so there is no TTL to report.
    const auto plain = icmp::ParseEchoReply(reply, false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->identifier, 0x4242);
    EXPECT_EQ(plain->sequence, 7);
    EXPECT_EQ(plain->payloadSize, 32u);
    EXPECT_FALSE(plain->ttl);

    // true: the parser skips the IPv4 header by its length field and reports its TTL.
    const auto raw = icmp::ParseEchoReply(WithIpHeader(reply, 64), true);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->ttl, 64);
    EXPECT_EQ(raw->payloadSize, 32u);

    Bytes request = reply;
    request[icmp::kType] = icmp::kEchoRequest; // our own request, seen by a raw socket
    Bytes corrupt = reply;
    corrupt.back() ^= 1;
    Bytes longHeader = WithIpHeader(reply, 64);
    // IHL 15 claims 60 header bytes, which leaves no room in the 60-byte packet for the 40-byte
    // message.
    longHeader[0] = 0x4F; // 60-byte header in a shorter packet
    // Every malformed input yields nullopt rather than a partial reply. "ip header missing" passes
    // a bare message where a header is expected.
    const std::pair<const char*, std::optional<icmp::EchoReply>> rejected[] = {
        {"request", icmp::ParseEchoReply(request, false)},
        {"bad checksum", icmp::ParseEchoReply(corrupt, false)},
        {"short message", icmp::ParseEchoReply(Bytes(reply.begin(), reply.begin() + 7), false)},
        {"empty", icmp::ParseEchoReply(Bytes{}, true)},
        {"short ip header", icmp::ParseEchoReply(Bytes(19, 0x45), true)},
        {"header longer than the packet", icmp::ParseEchoReply(longHeader, true)},
        {"not icmp", icmp::ParseEchoReply(WithIpHeader(reply, 64, 17), true)},
        {"ip header missing", icmp::ParseEchoReply(reply, true)},
    };
    for (const auto& [name, parsed] : rejected)
        EXPECT_FALSE(parsed) << name;
}

// An echo facility whose answers the test decides: a status of 0 bytes is never answered.
struct FakeEcho : net::EchoTransport {
    std::function<net::EchoStatus(std::uint32_t, std::uint16_t)> answer;
    std::vector<std::uint32_t> sentTo;
    std::optional<net::EchoStatus> waiting;
    // The answer is decided at send time and held as the single pending reply; a later Send
    // replaces one not yet taken.
    void Send(std::uint32_t address, std::uint16_t sequence) override {
        sentTo.push_back(address);
        waiting = answer(address, sequence);
        if (waiting->bytesReceived == 0)
            waiting.reset();
    }
    std::optional<net::EchoStatus> TakeReply(std::uint16_t) override {
        // A reply is handed out once. The sequence argument is ignored, so any matching is up to
        // the code under test.
        return std::exchange(waiting, std::nullopt);
    }
};

class PingTest : public ::testing::Test {
protected:
    void SetUp() override {
        TForm1::Options options = LoopbackOptions(dir);
        form = std::make_unique<TForm1>(options);
        // Every poll reads the fixture's now, so time moves only when a test advances it.
        form->net().clock = [this] { return now; };
    }
    FakeEcho& Fake(std::function<net::EchoStatus(std::uint32_t, std::uint16_t)> answer) {
        auto fake = std::make_unique<FakeEcho>();
        fake->answer = std::move(answer);
        FakeEcho& ref = *fake;
        // The client takes ownership of the fake; the returned reference lets the test inspect
        // what it was sent.
        form->net().IdIcmpClient1.SetTransport(std::move(fake));
        return ref;
    }
    // The log lines the series wrote, polled on a test clock in steps of the poll timer;
    // `elapsed` receives how long the series took on that clock.
    QStringList Ping(const QString& host, std::chrono::milliseconds* elapsed = nullptr) {
        form->Edit_IPAddr->setText(host);
        const int before = form->Message->blockCount();
        const auto start = now;
        QTest::mouseClick(form->SpeedButton71, Qt::LeftButton);
        // Each pass advances the clock by one poll interval before polling and stops when the
        // series ends, up to 10000 passes.
        for (int i = 0; i < 10000 && form->net().PingRunning(); ++i) {
            now += std::chrono::milliseconds(NetTools::kPingPollMs);
            form->net().PingPoll();
        }
        if (elapsed)
            *elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
        // Only the lines written after the click are returned.
        return form->Message->toPlainText().split(QLatin1Char('\n')).mid(before);
    }

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    std::chrono::steady_clock::time_point now{};
};

TEST_F(PingTest, RepliesFromThePingedHostAreLoggedWithTheTimeOneHigher) {
    FakeEcho& fake = Fake([](std::uint32_t address, std::uint16_t sequence) {
        EXPECT_EQ(address, 0x02A801A8u);
        // A reply of 32 bytes from the pinged address with the ping's own sequence, time 0 and TTL
        // 255. Time 0 is logged as time<=1ms.
        return net::EchoStatus{32, "2.168.1.168", sequence, 0, 255};
    });
    std::chrono::milliseconds elapsed{};
    EXPECT_EQ(Ping(QStringLiteral("2.168.1.168"), &elapsed),
              QStringList({"Ping IP 2.168.1.168",
                           "1:Reply from 2.168.1.168:  bytes=32, time<=1ms, TTL=255",
                           "2:Reply from 2.168.1.168:  bytes=32, time<=1ms, TTL=255",
                           "3:Reply from 2.168.1.168:  bytes=32, time<=1ms, TTL=255",
                           "4:Reply from 2.168.1.168:  bytes=32, time<=1ms, TTL=255"}));
    EXPECT_EQ(fake.sentTo.size(), 4u);
    EXPECT_LT(elapsed, std::chrono::milliseconds(4 * (20 + 3 * NetTools::kPingPollMs)))
        << "each ping waits for its answer, then 20 ms";
}

TEST_F(PingTest, TheClickReturnsAtOnceAndASilentHostTimesOutAfter500ms) {
    FakeEcho& fake = Fake([](std::uint32_t, std::uint16_t sequence) {
        return net::EchoStatus{0, "", sequence, 0, 0};
    });
    form->Edit_IPAddr->setText(QStringLiteral("127.0.0.9"));
    // The first ping is sent and the header logged during the click itself; its outcome is left to
    // later polls.
    QTest::mouseClick(form->SpeedButton71, Qt::LeftButton);
    EXPECT_TRUE(form->net().PingRunning()) << "the window's thread does not wait for answers";
    EXPECT_EQ(fake.sentTo.size(), 1u);
    EXPECT_TRUE(form->Message->toPlainText().endsWith(QStringLiteral("Ping IP 127.0.0.9")));

    // At 499 ms there is no timeout yet, and at 500 ms there is, so the limit is inclusive.
    now += std::chrono::milliseconds(499);
    form->net().PingPoll();
    EXPECT_FALSE(form->Message->toPlainText().endsWith(QStringLiteral("timeout!!!")));
    now += std::chrono::milliseconds(1);
    form->net().PingPoll();
    EXPECT_TRUE(form->Message->toPlainText().endsWith(QStringLiteral("1:request timeout!!!")));
}

TEST_F(PingTest, DottedAddressesAreReadAsDecimalAndNeverByTheResolver) {
    FakeEcho& fake = Fake([](std::uint32_t, std::uint16_t sequence) {
        return net::EchoStatus{0, "", sequence, 0, 0};
    });
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"192.168.001.020", 0xC0A80114u}, // not octal
        {"010.0.0.8", 0x0A000008u},
        {"0x7f.0.0.1", std::nullopt}, // the resolver would take hexadecimal
        {"127.1", std::nullopt},      // and short forms
        {"localhost", std::nullopt},  // names are not looked up
        {"1.2.3.0004", std::nullopt},
        {"256.0.0.1", std::nullopt},
    };
    for (const auto& [host, address] : cases) {
        fake.sentTo.clear();
        const QStringList lines = Ping(QString::fromLatin1(host));
        if (address) {
            // A valid address gets all four pings. This path takes leading zeros, which
            // net::ParseDotted refuses, and reads them as decimal: 010 is 10.
            EXPECT_EQ(fake.sentTo, std::vector<std::uint32_t>(4, *address)) << host;
        } else {
            // Refused text sends nothing, and each of the four attempts logs its own failure.
            EXPECT_TRUE(fake.sentTo.empty()) << host;
            EXPECT_EQ(lines.count(QStringLiteral("Ping Failed!")), 4) << host;
        }
    }
}

TEST_F(PingTest, SilenceAndAnswersFromElsewhereAreTimeOuts) {
    // A reply from any address but the pinged one counts the same as silence: a timeout under the
    // ping's number.
    Fake([](std::uint32_t, std::uint16_t sequence) {
        // Sequences 1 and 3 stay silent; 2 and 4 are answered by a router.
        return sequence % 2 ? net::EchoStatus{0, "", sequence, 0, 0}
                            : net::EchoStatus{36, "2.0.0.1", sequence, 3, 64};
    });
    EXPECT_EQ(Ping(QStringLiteral("2.168.1.168")),
              QStringList({"Ping IP 2.168.1.168", "1:request timeout!!!", "2:request timeout!!!",
                           "3:request timeout!!!", "4:request timeout!!!"}));
}

TEST_F(PingTest, AHostThatIsNoAddressFailsEachPing) {
    // An empty host is refused before anything reaches the transport, and the header line keeps
    // its trailing space.
    Fake([](std::uint32_t, std::uint16_t) -> net::EchoStatus {
        ADD_FAILURE() << "nothing may be sent";
        return {};
    });
    EXPECT_EQ(Ping(QString()), QStringList({"Ping IP ", "Ping Failed!", "Ping Failed!",
                                            "Ping Failed!", "Ping Failed!"}));
}

TEST_F(PingTest, WithoutAnIcmpSocketEachPingFailsAndTheLogSaysOnceHowToAllowIt) {
    Fake([](std::uint32_t, std::uint16_t) -> net::EchoStatus {
        // Send throws instead of returning a status; each attempt fails on its own, and the series
        // carries on.
        throw net::IcmpError(net::IcmpError::Kind::NoSocket, "no ICMP socket: allow one");
    });
    form->net().clock = [] { return std::chrono::steady_clock::now(); };
    // The error text appears once, after the first failure, and the other three attempts fail
    // without it.
    EXPECT_EQ(Ping(QStringLiteral("127.0.0.1")),
              QStringList({"Ping IP 127.0.0.1", "Ping Failed!", "no ICMP socket: allow one",
                           "Ping Failed!", "Ping Failed!", "Ping Failed!"}));
    // A second series on the same form does not repeat the text.
    EXPECT_EQ(Ping(QStringLiteral("127.0.0.1")),
              QStringList({"Ping IP 127.0.0.1", "Ping Failed!", "Ping Failed!", "Ping Failed!",
                           "Ping Failed!"}));
}

TEST_F(PingTest, LoopbackAnswersFourTimes) {
    // Unavailable returns an empty string when a socket can be opened, or the reason, which the
    // skip message shows.
    if (const std::string why = net::SocketEchoTransport::Unavailable(); !why.empty())
        GTEST_SKIP() << "this machine allows no ICMP socket: " << why;
    // Real replies take real time, so the form reads the steady clock, and the test waits on the
    // event loop for up to 5 s.
    form->net().clock = [] { return std::chrono::steady_clock::now(); };
    form->Edit_IPAddr->setText(QStringLiteral("127.0.0.1"));
    const int before = form->Message->blockCount();
    QTest::mouseClick(form->SpeedButton71, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->net().PingRunning(); }, 5000));
    const QStringList lines = form->Message->toPlainText().split(QLatin1Char('\n')).mid(before);
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Ping IP 127.0.0.1"));
    // Sequence, time and TTL depend on the machine, so only their form is checked.
    const QRegularExpression reply(
        QStringLiteral(R"(^\d+:Reply from 127\.0\.0\.1:  bytes=32, time<=\d+ms, TTL=\d+$)"));
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(reply.match(lines[i]).hasMatch()) << lines[i].toStdString();
}

} // namespace
