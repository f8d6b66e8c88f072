// Test windows never reach the machine's real networks: they list loopback only, talk to
// their own port, and every endpoint of a test program refuses (and fails the test on) a
// destination outside 127.0.0.0/8, as do its pings and its simulated nodes.

#include "common/TestWindow.h"
#include "sim/NodeSimulator.h"

#include <QComboBox>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>

TEST(TestWindows, StartOnLoopbackAndTheirEndpointRefusesAnyOtherDestination) {
    TestWindow w;
    ASSERT_EQ(w->ComboBoxSend->count(), 1);
    EXPECT_EQ(w->ComboBoxSend->currentText(), QStringLiteral("127.255.255.255"));
    EXPECT_EQ(w->endpoint()->RemotePort(), w->endpoint()->LocalPort())
        << "not port 6454, where a real tool may listen";

    const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    EXPECT_EQ(w->endpoint()->Send(QStringLiteral("127.0.0.1"), bytes), QString());
    QString refused;
    EXPECT_NONFATAL_FAILURE(refused = w->endpoint()->Send(QStringLiteral("192.168.1.255"), bytes),
                            "outside 127.0.0.0/8");
    EXPECT_FALSE(refused.isEmpty()) << "nothing was sent";
}

// The other ways a test program sends: the window's ping and the simulated nodes' sockets.
TEST(TestWindows, PingsAndSimulatedNodesRefuseAnyDestinationOffLoopback) {
    net::SocketEchoTransport ping;
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(ping.Send(0xC0A80114, 1), net::IcmpError),
                            "outside 127.0.0.0/8");

    TestWindow w; // the nodes share its port, as nodes and tool share 6454
    sim::NodeSimulator::Options options;
    options.nodes = 1;
    options.port = w->endpoint()->LocalPort();
    sim::NodeSimulator simulator(options);
    QString error;
    ASSERT_TRUE(simulator.Start(&error)) << error.toStdString();
    sim::SimNode& node = simulator.node(0);
    node.Reply({1, 2, 3, 4}, QHostAddress(QStringLiteral("127.0.0.1")), simulator.port());
    EXPECT_EQ(node.state().repliesSent, 1u);
    EXPECT_NONFATAL_FAILURE(
        node.Reply({1, 2, 3, 4}, QHostAddress(QStringLiteral("192.168.1.20")), simulator.port()),
        "outside 127.0.0.0/8");
    EXPECT_EQ(node.state().repliesSent, 1u) << "nothing was sent";
}
