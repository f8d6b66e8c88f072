// Under a flood the endpoint reads in bounded batches, so timers (the tick) run in between.

#include "artnet/UdpEndpoint.h"

#include <QTest>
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
