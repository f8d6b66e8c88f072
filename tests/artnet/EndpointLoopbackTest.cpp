// The real endpoint on loopback: datagrams from a plain socket reach the dispatch, and what
// the window sends arrives byte-exact.

#include "artnet/UdpEndpoint.h"
#include "common/TestWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray ArtNet(std::uint16_t opcode, int length) {
    QByteArray bytes(length, '\0');
    bytes.replace(0, 8, QByteArray("Art-Net\0", 8));
    bytes[8] = static_cast<char>(opcode & 0xFF);
    bytes[9] = static_cast<char>(opcode >> 8);
    return bytes;
}

} // namespace

TEST(EndpointLoopback, ReceivesEveryPendingDatagramWithItsSender) {
    UdpEndpoint endpoint;
    ASSERT_TRUE(endpoint.Bind(0));
    std::vector<QByteArray> received;
    QString from;
    endpoint.SetReceiver([&](std::span<const std::uint8_t> d, const QString& ip) {
        received.emplace_back(reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()));
        from = ip;
    });
    QUdpSocket sender;
    for (int i = 0; i < 50; ++i)
        sender.writeDatagram(ArtNet(0x5000, 18 + i), QHostAddress(QStringLiteral("127.0.0.1")),
                             endpoint.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), std::size_t{50}, 5000);
    EXPECT_EQ(received[7].size(), 25);
    EXPECT_EQ(from, QStringLiteral("127.0.0.1"));
}

// Senders that interleave, two of them sharing the last six address bits, each get their own
// address with every datagram.
TEST(EndpointLoopback, InterleavedSendersEachGetTheirOwnAddress) {
    UdpEndpoint endpoint;
    ASSERT_TRUE(endpoint.Bind(0));
    QStringList from;
    endpoint.SetReceiver([&](std::span<const std::uint8_t>, const QString& ip) { from << ip; });
    const QStringList senders = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.66"),
                                 QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.2")};
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    QStringList expected;
    for (const QString& address : senders) {
        auto socket = std::make_unique<QUdpSocket>();
        ASSERT_TRUE(socket->bind(QHostAddress(address), 0)) << address.toStdString();
        // One at a time, so the order on the wire is the order here.
        ASSERT_EQ(socket->writeDatagram(ArtNet(0x5000, 18), QHostAddress::LocalHost,
                                        endpoint.LocalPort()),
                  18);
        expected << address;
        QTRY_COMPARE_WITH_TIMEOUT(from.size(), expected.size(), 5000);
        sockets.push_back(std::move(socket));
    }
    EXPECT_EQ(from, expected);
}

// While the tick runs, level data waits for it; anything else, a backlog, or the end of the
// tick hands it out at once, always in the order it came.
TEST(EndpointLoopback, LevelDataWaitsForTheTickButNeverOvertakes) {
    UdpEndpoint endpoint;
    ASSERT_TRUE(endpoint.Bind(0));
    std::vector<std::uint16_t> opcodes;
    endpoint.SetReceiver([&](std::span<const std::uint8_t> d, const QString&) {
        opcodes.push_back(static_cast<std::uint16_t>(d[8] | (d[9] << 8)));
    });
    endpoint.SetLevelDataWaitsForTick(true);
    QUdpSocket sender;
    const auto send = [&](std::uint16_t opcode) {
        ASSERT_EQ(sender.writeDatagram(ArtNet(opcode, 530), QHostAddress::LocalHost,
                                       endpoint.LocalPort()),
                  530);
    };
    const auto runEvents = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    send(0x5000); // ArtDmx
    send(0x5100); // ArtNzs
    runEvents(200);
    EXPECT_TRUE(opcodes.empty()) << "level data woke the GUI thread without the tick";
    endpoint.DeliverWaiting();
    EXPECT_EQ(opcodes, (std::vector<std::uint16_t>{0x5000, 0x5100}));

    opcodes.clear();
    send(0x5000);
    send(0x2100); // ArtPollReply: at once, and after the ArtDmx before it
    QTRY_COMPARE_WITH_TIMEOUT(opcodes.size(), std::size_t{2}, 5000);
    EXPECT_EQ(opcodes, (std::vector<std::uint16_t>{0x5000, 0x2100}));

    opcodes.clear();
    for (int i = 0; i < UdpEndpoint::kMaxDatagramsPerNotice + 10; ++i)
        send(0x5000);
    QTRY_VERIFY_WITH_TIMEOUT(opcodes.size() >= std::size_t(UdpEndpoint::kMaxDatagramsPerNotice),
                             5000);

    opcodes.clear();
    endpoint.DeliverWaiting();
    runEvents(50);
    opcodes.clear();
    send(0x5000);
    runEvents(100);
    EXPECT_TRUE(opcodes.empty());
    endpoint.SetLevelDataWaitsForTick(false);
    QTRY_COMPARE_WITH_TIMEOUT(opcodes.size(), std::size_t{1}, 5000);
}

TEST(EndpointLoopback, TheWindowDispatchesAReceivedDatagramAndWritesTheBannerOnce) {
    TestWindow w;
    QUdpSocket sender;
    const quint16 port = w->endpoint()->LocalPort();
    sender.writeDatagram(QByteArray("not art-net"), QHostAddress::LocalHost, port);
    sender.writeDatagram(ArtNet(0x2000, 18), QHostAddress::LocalHost, port);
    QTRY_VERIFY_WITH_TIMEOUT(w->link().rxLength == 18, 5000);
    const QStringList lines = w.LogLines();
    EXPECT_EQ(lines.count(QStringLiteral("System Initialized Successfully!")), 1);
    EXPECT_EQ(lines.count(QString(64, QLatin1Char('-'))), 2);
}

TEST(EndpointLoopback, APacketSentArrivesByteExact) {
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    TForm1::Options o;
    o.remotePort = peer.localPort();
    TestWindow w(o);
    std::array<std::uint8_t, 512> levels{};
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<std::uint8_t>(255 - i % 256);
    const std::size_t n = artnet::BuildArtDmxLayout(w->link().Tx(), artnet::OpDmx,
                                                    w->link().TakeSequence(), 300, levels);
    ASSERT_TRUE(w->SendArtNetPacket(QStringLiteral("127.0.0.1"), n));
    QTRY_VERIFY_WITH_TIMEOUT(peer.hasPendingDatagrams(), 5000);
    QByteArray got(static_cast<int>(peer.pendingDatagramSize()), '\0');
    peer.readDatagram(got.data(), got.size());
    ASSERT_EQ(got.size(), 530);
    EXPECT_EQ(std::memcmp(got.constData(), w->link().ArtNetTxBuffer.data(), 530), 0);
}
