// Under a flood the endpoint reads in bounded batches, so timers (the tick) run in between;
// the receive thread keeps the socket drained into a ring meanwhile.

#include "artnet/UdpEndpoint.h"

#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

TEST(EndpointFlood, OtherEventsRunBetweenBatches) {
    UdpEndpoint endpoint;
    ASSERT_TRUE(endpoint.Bind(0));
    constexpr int kDatagrams = 3 * UdpEndpoint::kMaxDatagramsPerNotice;
    int received = 0;
    int receivedWhenTimerRan = -1;
    endpoint.SetReceiver([&](std::span<const std::uint8_t>, const QString&) {
        // Due as soon as control is back in the event loop.
        if (++received == 1)
            QTimer::singleShot(0, [&] { receivedWhenTimerRan = received; });
    });
    QUdpSocket sender;
    const QByteArray datagram(20, 'x');
    for (int i = 0; i < kDatagrams; ++i)
        ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress::LocalHost, endpoint.LocalPort()),
                  datagram.size());
    QTRY_COMPARE_WITH_TIMEOUT(received, kDatagrams, 5000);
    EXPECT_GT(receivedWhenTimerRan, 0);
    EXPECT_LE(receivedWhenTimerRan, UdpEndpoint::kMaxDatagramsPerNotice);
}

// The ring hands datagrams out in the order they were put in, across its wrap-around, and
// never offers more free slots than are free.
TEST(ReceiveRing, KeepsOrderAcrossTheWrapAndOffersOnlyFreeSlots) {
    artnet::ReceiveRing ring(8);
    std::uint32_t next = 0, expected = 0;
    for (std::size_t put : {5u, 6u, 3u, 8u, 7u}) {
        std::size_t stored = 0;
        while (stored < put) {
            const auto run = ring.FreeRun(put - stored);
            ASSERT_FALSE(run.empty());
            for (auto& d : run)
                d.length = next++;
            ring.Publish(run.size());
            stored += run.size();
        }
        EXPECT_LE(ring.FreeRun(8).size(), 8 - ring.Waiting());
        if (put == 8) {
            EXPECT_TRUE(ring.FreeRun(1).empty());
        }
        while (const artnet::ReceivedDatagram* d = ring.Front()) {
            EXPECT_EQ(d->length, expected++);
            ring.Pop();
        }
    }
    EXPECT_EQ(expected, next);
    EXPECT_EQ(ring.HighWater(), 8u);
}

// While the GUI thread is busy the receive thread keeps draining the socket into the ring;
// when the ring is full the rest are counted and reported once, and the kept ones come out
// in arrival order with their sender.
TEST(EndpointFlood, AFullRingDropsTheNewestAndSaysHowMany) {
    UdpEndpoint endpoint(nullptr, 16);
    ASSERT_TRUE(endpoint.Bind(0));
    std::vector<int> received;
    QString from;
    endpoint.SetReceiver([&](std::span<const std::uint8_t> d, const QString& ip) {
        received.push_back(d[0] | d[1] << 8);
        from = ip;
    });
    std::vector<std::uint64_t> reports;
    endpoint.SetOverflowReporter([&](std::uint64_t n) { reports.push_back(n); });

    QUdpSocket sender;
    for (int i = 0; i < 100; ++i) {
        const char bytes[2] = {static_cast<char>(i & 0xFF), static_cast<char>(i >> 8)};
        ASSERT_EQ(sender.writeDatagram(bytes, 2, QHostAddress::LocalHost, endpoint.LocalPort()), 2);
    }
    // No event loop yet: only the receive thread runs.
    for (int wait = 0; wait < 500 && endpoint.RingDropped() < 84; ++wait)
        QThread::msleep(10);
    EXPECT_EQ(endpoint.RingDropped(), 84u);
    EXPECT_TRUE(received.empty());

    QTRY_COMPARE_WITH_TIMEOUT(received.size(), std::size_t{16}, 5000);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(received[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(from, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(reports, std::vector<std::uint64_t>{84});
}
