// The simulator's strict Art-Net 4 node, seen from a bare socket in the controller's place:
// what it answers, how, and to where; and the node list of its command-line option.

#include "rdm/ArtTod.h"
#include "rdm/RdmFrame.h"
#include "sim/NodeSimulator.h"
#include "sim/RdmNodeBus.h"
#include "sim/StandardNode.h"

#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A received datagram with its sender; u8 reads one byte unsigned and opcode joins bytes 8 and 9
// low byte first.
struct Heard {
    QByteArray bytes;
    QHostAddress from;
    int u8(int i) const { return static_cast<std::uint8_t>(bytes.at(i)); }
    int opcode() const { return u8(8) | u8(9) << 8; }
};

class StandardNodeSim : public ::testing::Test {
protected:
    void SetUp() override {
        // The controller socket, the broadcast listener and the simulator's nodes all use this one
        // free port; the listener bound to the loopback directed-broadcast address gets what the
        // nodes broadcast.
        port = sim::NodeSimulator::PickFreePort();
        ASSERT_NE(port, 0);
        const auto share = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
        ASSERT_TRUE(controller.bind(QHostAddress::AnyIPv4, port, share));
        ASSERT_TRUE(
            broadcastListener.bind(QHostAddress(QStringLiteral("127.255.255.255")), port, share));
        sim::NodeSimulator::Options o;
        o.nodes = 2;
        o.port = port;
        simulator = std::make_unique<sim::NodeSimulator>(o);
        // Each node gets two responders on each of four ports, which is why the tables hold 2 UIDs
        // and ArtPoll reports binds 1 to 4.
        sim::InstallRdmResponders(*simulator, {2, 4, 100});
        sim::MarkStandardNodes(*simulator, {true}); // node 1 standard, node 2 NOVAGATE
        QString error;
        ASSERT_TRUE(simulator->Start(&error)) << error.toStdString();
    }

    void Send(const Bytes& d, const char* to = "127.0.0.2") {
        controller.writeDatagram(reinterpret_cast<const char*>(d.data()),
                                 static_cast<qint64>(d.size()), QHostAddress(QLatin1String(to)),
                                 port);
    }

    // Waits waitMs, then empties the socket; with 0 it only discards what is already queued. It
    // keeps ArtTodData, ArtPollReply and ArtRdm whose command class at offset 43 is not a GET,
    // which leaves out the controller's own requests.
    static std::vector<Heard> Drain(QUdpSocket& socket, int waitMs = 150) {
        QTest::qWait(waitMs);
        std::vector<Heard> out;
        while (socket.hasPendingDatagrams()) {
            Heard h;
            h.bytes.resize(static_cast<qsizetype>(socket.pendingDatagramSize()));
            socket.readDatagram(h.bytes.data(), h.bytes.size(), &h.from);
            if (h.bytes.size() > 12 && (h.opcode() == 0x8100 || h.opcode() == 0x2100 ||
                                        (h.opcode() == 0x8300 && h.u8(43) != 0x20)))
                out.push_back(h); // what nodes send, not the controller's own broadcasts
        }
        return out;
    }

    static Bytes Header(std::uint16_t opcode, std::size_t length) {
        Bytes d = {'A',
                   'r',
                   't',
                   '-',
                   'N',
                   'e',
                   't',
                   0,
                   static_cast<std::uint8_t>(opcode),
                   static_cast<std::uint8_t>(opcode >> 8),
                   0,
                   14};
        d.resize(length, 0);
        return d;
    }
    // Net in byte 21, the command in 22 and the low byte of the port-address in 23.
    static Bytes TodControl(std::uint8_t command, std::uint16_t portAddress) {
        Bytes d = Header(0x8200, 24);
        d[21] = static_cast<std::uint8_t>(portAddress >> 8);
        d[22] = command;
        d[23] = static_cast<std::uint8_t>(portAddress);
        return d;
    }
    // 56 bytes leave room for 32 addresses; one is given, at byte 24.
    static Bytes TodRequest(std::uint16_t portAddress) {
        Bytes d = Header(0x8000, 56);
        d[21] = static_cast<std::uint8_t>(portAddress >> 8);
        d[23] = 1;
        d[24] = static_cast<std::uint8_t>(portAddress);
        return d;
    }
    // Built with the tool's own RDM frame code and cut to the length FinishRdmFrame returns, so
    // nothing follows the checksum.
    static Bytes GetDeviceInfo(std::uint64_t uid, std::uint16_t portAddress) {
        Bytes d(rdm::kArtRdmLength);
        rdm::BeginRdmFrame(d, uid, portAddress, 1);
        rdm::WriteRdmCommand(d, rdm::kGetCommand, rdm::kPidDeviceInfo, {});
        d.resize(rdm::FinishRdmFrame(d));
        return d;
    }

    static Bytes GetDeviceInfoPadded(std::uint64_t uid, std::uint16_t portAddress) {
        Bytes d = GetDeviceInfo(uid, portAddress);
        d.resize(rdm::kArtRdmLength, 0);
        return d;
    }

    std::uint16_t port = 0;
    QUdpSocket controller;
    QUdpSocket broadcastListener;
    std::unique_ptr<sim::NodeSimulator> simulator;
};

TEST_F(StandardNodeSim, AnswersTodRequestAndFlushWithABroadcastTablePerBind) {
    Send(TodControl(0x00, 1)); // AtcNone
    EXPECT_TRUE(Drain(controller).empty()) << "a standard node ignores AtcNone";

    struct Case {
        const char* name;
        Bytes request;
        int bindIndex;
    } cases[] = {
        {"AtcFlush for port B", TodControl(0x01, 1), 2},
        {"ArtTodRequest for port D", TodRequest(3), 4},
    };
    for (const Case& c : cases) {
        Send(c.request);
        const std::vector<Heard> heard = Drain(broadcastListener, 400); // after its discovery
        ASSERT_EQ(heard.size(), 1u) << c.name << ": sent to the directed broadcast address";
        const Heard& tod = heard[0];
        EXPECT_EQ(tod.from, QHostAddress(QStringLiteral("127.0.0.2")));
        EXPECT_EQ(tod.u8(13), 1) << c.name << ": Port 1 of its bind";
        EXPECT_EQ(tod.u8(20), c.bindIndex) << c.name;
        EXPECT_EQ(tod.u8(23), c.bindIndex - 1) << c.name << ": the port's universe";
        EXPECT_EQ(tod.u8(27), 2) << c.name;
        // Clears whatever the controller socket has queued before the next case.
        Drain(controller, 0);
    }

    // The NOVAGATE node beside it answers AtcNone itself, to the asker, with its Port number.
    Send(TodControl(0x00, 17), "127.0.0.3");
    const std::vector<Heard> heard = Drain(controller);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].u8(13), 2);
    EXPECT_TRUE(Drain(broadcastListener, 0).empty());
}

TEST_F(StandardNodeSim, ItsTableIsWhatItsLastDiscoveryFound) {
    // A responder is plugged in after the node's discovery has run.
    ASSERT_TRUE(sim::PlugResponder(*simulator, 0, 2, 7));
    Send(TodRequest(2));
    std::vector<Heard> heard = Drain(broadcastListener);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].u8(27), 2) << "plugged in after its discovery: not listed";

    Send(TodControl(0x01, 2)); // AtcFlush: the table is empty while it discovers
    Send(TodRequest(2));
    // Only 30 ms: this is the answer to the request sent while discovery runs, with a UidTotal low
    // byte of 0.
    heard = Drain(broadcastListener, 30);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].u8(25), 0) << "UidTotal during the discovery";
    // The flush's own table arrives once discovery ends and now lists the plugged responder.
    heard = Drain(broadcastListener, 400);
    ASSERT_EQ(heard.size(), 1u) << "the new table once the discovery is over";
    EXPECT_EQ(heard[0].u8(27), 3);
}

TEST_F(StandardNodeSim, PassesArtRdmOnOnlyForUidsInThePortsTable) {
    const std::uint64_t portA = sim::DefaultRdmResponder(0, 0, 1).uid;
    const std::uint64_t portB = sim::DefaultRdmResponder(0, 1, 1).uid;
    Send(GetDeviceInfo(portB, 0)); // a UID of port B on port A's universe
    EXPECT_TRUE(Drain(controller).empty());
    // The refused request is counted, while the accepted one below leaves the count at 1.
    EXPECT_EQ(simulator->node(0).Extension<sim::RdmNodeBus>().rdmNotInTable, 1u);

    Send(GetDeviceInfo(portA, 0));
    const std::vector<Heard> heard = Drain(controller);
    ASSERT_EQ(heard.size(), 1u);
    // 0x21 at offset 43 is the GET response from the responder.
    EXPECT_EQ(heard[0].u8(43), 0x21);
    EXPECT_EQ(simulator->node(0).Extension<sim::RdmNodeBus>().rdmNotInTable, 1u);
}

TEST_F(StandardNodeSim, RefusesArtRdmThatIsPaddedShortBroadcastOrOfAnotherRdmVer) {
    const std::uint64_t uid = sim::DefaultRdmResponder(0, 0, 1).uid;
    const Bytes exact = GetDeviceInfo(uid, 0);
    Bytes padded = exact;
    padded.resize(304, 0);
    Bytes shortOne = exact;
    shortOne.resize(exact.size() - 1);
    Bytes version = exact;
    version[12] = 2;
    // Case holds references to the bus counters, so reading c.counter after Send sees the count
    // the node has just raised.
    const auto& bus = simulator->node(0).Extension<sim::RdmNodeBus>();
    struct Case {
        const char* name;
        const Bytes& bytes;
        const char* to;
        const std::uint64_t& counter;
    } cases[] = {
        {"zero bytes after the checksum", padded, "127.0.0.2", bus.rdmRefusedLength},
        {"checksum cut short", shortOne, "127.0.0.2", bus.rdmRefusedLength},
        {"RdmVer 2", version, "127.0.0.2", bus.rdmRefusedVersion},
        {"directed broadcast", exact, "127.255.255.255", bus.rdmRefusedBroadcast},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = c.counter;
        Send(c.bytes, c.to);
        EXPECT_TRUE(Drain(controller).empty()) << c.name;
        EXPECT_EQ(c.counter, before + 1) << c.name;
    }
    Send(exact);
    EXPECT_EQ(Drain(controller).size(), 1u) << "the exact unicast request is answered";
    // The NOVAGATE node takes the padded request as it always did.
    Send(GetDeviceInfoPadded(sim::DefaultRdmResponder(1, 0, 1).uid, 16), "127.0.0.3");
    EXPECT_EQ(Drain(controller).size(), 1u);
}

TEST_F(StandardNodeSim, RepliesToArtPollOncePerPort) {
    Bytes poll = Header(0x2000, 14);
    Send(poll);
    std::vector<int> binds;
    for (const Heard& h : Drain(controller))
        if (h.from == QHostAddress(QStringLiteral("127.0.0.2")))
            binds.push_back(h.u8(211));
    EXPECT_EQ(binds, (std::vector<int>{1, 2, 3, 4}));
}

TEST(StandardNodeList, ReadsNumbersAndRanges) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<bool> standard;
    } cases[] = {
        {"1,3-4", true, {true, false, true, true}},
        {"", true, {false, false, false, false}},
        {" 2 ", true, {false, true, false, false}},
        {"0", false, {}},
        {"5", false, {}},
        {"3-2", false, {}},
        {"1-2-3", false, {}},
        {"x", false, {}},
    };
    // Parses against 4 nodes: comma-separated 1-based numbers and ranges with spaces trimmed, and
    // empty text marks none. Zero, numbers past 4, reversed or multi-dash ranges and non-numbers
    // fail with an error text.
    for (const Case& c : cases) {
        std::vector<bool> standard;
        QString error;
        EXPECT_EQ(sim::ParseNodeList(QString::fromLatin1(c.text), 4, &standard, &error), c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(standard, c.standard) << c.text;
        } else {
            EXPECT_FALSE(error.isEmpty()) << c.text;
        }
    }
}

} // namespace
