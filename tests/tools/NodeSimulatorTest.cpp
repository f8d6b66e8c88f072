// The simulator is the far end of the tool's loopback tests: these pin its answers to the
// Art-Net byte layout so a fault here cannot hide one in the tool.

#include "sim/NodeSimulator.h"
#include "sim/SimWire.h"

#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A controller on 0.0.0.0:P, as the tool is; P is taken from its own bind so nothing races.
class Controller {
public:
    Controller() {
        socket.bind(QHostAddress::AnyIPv4, 0,
                    QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                QHostAddress from;
                Bytes bytes(static_cast<std::size_t>(socket.pendingDatagramSize()));
                socket.readDatagram(reinterpret_cast<char*>(bytes.data()),
                                    static_cast<qint64>(bytes.size()), &from);
                if (sim::wire::OpCodeOf(bytes) != sim::wire::kOpPoll) // our own broadcasts
                    received.push_back({from.toString(), bytes});
            }
        });
    }
    std::uint16_t port() const { return socket.localPort(); }
    void Send(const Bytes& bytes, const QString& to) {
        socket.writeDatagram(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qint64>(bytes.size()), QHostAddress(to), port());
    }
    bool WaitFor(std::size_t count, int timeoutMs = 3000) {
        return QTest::qWaitFor([&] { return received.size() >= count; }, timeoutMs);
    }

    QUdpSocket socket;
    std::vector<std::pair<QString, Bytes>> received;
};

Bytes Header(std::uint16_t opcode, std::size_t length) {
    Bytes p(length, 0);
    const char id[] = "Art-Net";
    std::copy(id, id + 8, p.begin());
    p[8] = opcode & 0xFF;
    p[9] = opcode >> 8;
    p[11] = 14;
    return p;
}

Bytes Poll() {
    Bytes p = Header(0x2000, 18);
    p[12] = 0x06;
    p[14] = 0x7F;
    p[15] = 0xFF;
    return p;
}

Bytes Address(std::uint8_t net, std::uint8_t sub, std::array<std::uint8_t, 4> swOut,
              std::array<std::uint8_t, 4> swIn = {0x7F, 0x7F, 0x7F, 0x7F},
              std::uint8_t acnPriority = 255) {
    Bytes p = Header(0x6000, 108);
    p[12] = net;
    p[13] = 1;
    for (std::size_t k = 0; k < 4; ++k) {
        p[96 + k] = swIn[k];
        p[100 + k] = swOut[k];
    }
    p[104] = sub;
    p[105] = acnPriority;
    return p;
}

Bytes IpProg(std::uint8_t command, std::array<std::uint8_t, 4> ip, std::array<std::uint8_t, 4> mask,
             std::array<std::uint8_t, 4> gateway) {
    Bytes p = Header(0xF800, 34);
    p[14] = command;
    std::copy(ip.begin(), ip.end(), p.begin() + 16);
    std::copy(mask.begin(), mask.end(), p.begin() + 20);
    std::copy(gateway.begin(), gateway.end(), p.begin() + 26);
    return p;
}

struct Simulated {
    explicit Simulated(Controller& c, int nodes = 3, bool perPort = false) {
        sim::NodeSimulator::Options o;
        o.nodes = nodes;
        o.port = c.port();
        o.perPortReplies = perPort;
        simulator = std::make_unique<sim::NodeSimulator>(o);
        QString error;
        started = simulator->Start(&error);
        EXPECT_TRUE(started) << error.toStdString();
    }
    std::unique_ptr<sim::NodeSimulator> simulator;
    bool started = false;
};

TEST(NodeSimulator, EveryNodeAnswersABroadcastPollFromItsOwnAddress) {
    Controller c;
    Simulated s(c);
    c.Send(Poll(), QStringLiteral("127.255.255.255"));
    ASSERT_TRUE(c.WaitFor(3));
    QTest::qWait(50);
    ASSERT_EQ(c.received.size(), 3u);

    const auto& [from, r] = c.received[1];
    EXPECT_EQ(from, QStringLiteral("127.0.0.3"));
    ASSERT_EQ(r.size(), 239u);
    struct Field {
        std::size_t offset;
        Bytes bytes;
        const char* what;
    };
    const Field fields[] = {
        {0, {'A', 'r', 't', '-', 'N', 'e', 't', 0}, "ID"},
        {8, {0x00, 0x21}, "OpCode 0x2100 little-endian"},
        {10, {127, 0, 0, 3}, "IP, first octet first"},
        {14, {0x36, 0x19}, "Port 0x1936 low byte first"},
        {18, {0x00, 0x01}, "NetSwitch 0, SubSwitch 1 (second node)"},
        {44, {'N', 'O', 'V', 'A', 'G', 'A', 'T', 'E', ' '}, "LongName"},
        {172, {0, 4}, "NumPorts"},
        {174, {0x80, 0x80, 0x80, 0x80}, "PortTypes: DMX outputs"},
        {190, {0, 1, 2, 3}, "SwOut"},
        {201, {0x02, 0x4E, 0x56, 0x00, 0x00, 0x02}, "MAC"},
        {207, {127, 0, 0, 3}, "BindIp"},
        {211, {1}, "BindIndex: root"},
    };
    for (const Field& f : fields)
        EXPECT_EQ(Bytes(r.begin() + f.offset, r.begin() + f.offset + f.bytes.size()), f.bytes)
            << f.what;
    EXPECT_EQ(s.simulator->node(1).state().Received(0x2000), 1u);
}

TEST(NodeSimulator, PerPortModeAnswersOnePortPerReplyWithBindIndexOneToFour) {
    Controller c;
    Simulated s(c, 1, true);
    c.Send(Poll(), QStringLiteral("127.255.255.255"));
    ASSERT_TRUE(c.WaitFor(4));
    for (std::size_t k = 0; k < 4; ++k) {
        const Bytes& r = c.received[k].second;
        EXPECT_EQ(r[211], k + 1) << "BindIndex";
        EXPECT_EQ(r[173], 1) << "NumPorts";
        EXPECT_EQ(r[190], k) << "SwOut of the port";
        EXPECT_EQ(r[191], 0) << "no second port";
    }
}

TEST(NodeSimulator, ArtAddressAppliesSwitchesWithBitSevenAndAnswersWithAPollReply) {
    using Quad = std::array<std::uint8_t, 4>;
    constexpr Quad kKeep{0x7F, 0x7F, 0x7F, 0x7F};
    struct Case {
        const char* what;
        std::uint8_t net, sub;
        Quad swOut;
        std::array<std::uint16_t, 4> universes; // node 1 starts at Net 0, Sub-Net 1, 16..19
        bool changedFirst = false;              // switches moved away first, so a reset shows
        Quad swInSent = kKeep;
        Quad swIn = {9, 9, 9, 9}; // SwIn after the packet (moved to 9 first when changedFirst)
        std::uint8_t prioritySent = 255;
        std::uint8_t priority = 100; // AcnPriority after the packet (starts at 100)
    };
    const Case cases[] = {
        {"0x7F leaves every switch alone",
         0x7F,
         0x7F,
         kKeep,
         {16, 17, 18, 19},
         false,
         kKeep,
         {0, 1, 2, 3}},
        {"A=300..303 as the tool writes it",
         0x81,
         0x82,
         {0x8C, 0x8D, 0x8E, 0x8F},
         {300, 301, 302, 303},
         false,
         {0x8C, 0x8D, 0x8E, 0x8F},
         {12, 13, 14, 15}},
        {"only port C changes",
         0x7F,
         0x7F,
         {0x7F, 0x7F, 0x89, 0x7F},
         {16, 17, 25, 19},
         false,
         kKeep,
         {0, 1, 2, 3}},
        {"0x00 goes back to the start values",
         0x00,
         0x00,
         {0, 0, 0, 0},
         {16, 17, 18, 19},
         true,
         {0, 0, 0, 0},
         {0, 1, 2, 3}},
        {"SwIn 0x00 resets the inputs alone",
         0x7F,
         0x7F,
         kKeep,
         {1369, 1369, 1369, 1369},
         true,
         {0, 0x7F, 0, 0x7F},
         {0, 9, 2, 9}},
        {"AcnPriority 0..200 is taken",
         0x7F,
         0x7F,
         kKeep,
         {16, 17, 18, 19},
         false,
         kKeep,
         {0, 1, 2, 3},
         150,
         150},
        {"AcnPriority 201 is not a priority",
         0x7F,
         0x7F,
         kKeep,
         {16, 17, 18, 19},
         false,
         kKeep,
         {0, 1, 2, 3},
         201,
         100},
    };
    for (const Case& k : cases) {
        Controller c;
        Simulated s(c);
        sim::SimNode& node = s.simulator->node(1);
        if (k.changedFirst) {
            node.state().netSwitch = 5;
            node.state().subSwitch = 5;
            node.state().swOut = {9, 9, 9, 9};
            node.state().swIn = {9, 9, 9, 9};
        }
        c.Send(Address(k.net, k.sub, k.swOut, k.swInSent, k.prioritySent),
               QStringLiteral("127.0.0.3"));
        ASSERT_TRUE(c.WaitFor(1)) << k.what;
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(node.state().PortAddress(p), k.universes[static_cast<std::size_t>(p)])
                << k.what;
        EXPECT_EQ(node.state().swIn, k.swIn) << k.what;
        EXPECT_EQ(node.state().acnPriority, k.priority) << k.what;
        EXPECT_TRUE(
            s.simulator->StatusLine(1).contains(QStringLiteral(" swin %1 %2 %3 %4 priority %5")
                                                    .arg(k.swIn[0])
                                                    .arg(k.swIn[1])
                                                    .arg(k.swIn[2])
                                                    .arg(k.swIn[3])
                                                    .arg(k.priority)))
            << k.what;
        const Bytes& reply = c.received[0].second;
        EXPECT_EQ(sim::wire::OpCodeOf(reply), 0x2100) << k.what;
        EXPECT_EQ(reply[18], k.universes[0] >> 8) << k.what;
        EXPECT_EQ(reply[19], (k.universes[0] >> 4) & 0x0F) << k.what;
        EXPECT_EQ(reply[192], k.universes[2] & 0x0F) << k.what;
        EXPECT_EQ(s.simulator->node(0).state().Received(0x6000), 0u) << "unicast reaches one node";
    }
}

// A second controller beside `c`: same port, its own loopback address.
struct OtherController {
    explicit OtherController(std::uint16_t port) {
        socket.bind(QHostAddress(QStringLiteral("127.0.0.50")), port,
                    QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                Bytes bytes(static_cast<std::size_t>(socket.pendingDatagramSize()));
                socket.readDatagram(reinterpret_cast<char*>(bytes.data()),
                                    static_cast<qint64>(bytes.size()));
                received.push_back(bytes);
            }
        });
    }
    void Send(const Bytes& bytes, const QString& to) {
        socket.writeDatagram(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qint64>(bytes.size()), QHostAddress(to),
                             socket.localPort());
    }
    QUdpSocket socket;
    std::vector<Bytes> received;
};

TEST(NodeSimulator, RepliesOnChangeGoOnlyToControllersThatAskedForThem) {
    Controller c;
    Simulated s(c);
    OtherController quiet(c.port());
    Bytes silentPoll = Poll();
    silentPoll[12] = 0x00;                       // replies to polls only
    c.Send(Poll(), QStringLiteral("127.0.0.3")); // Flags 0x06: replies on change too (and diagnostics)
    quiet.Send(silentPoll, QStringLiteral("127.0.0.3"));
    ASSERT_TRUE(c.WaitFor(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet.received.size() == 1; }, 3000));

    // The quiet controller changes port C: it gets the answer, `c` hears of the change.
    quiet.Send(Address(0x7F, 0x7F, {0x7F, 0x7F, 0x89, 0x7F}), QStringLiteral("127.0.0.3"));
    ASSERT_TRUE(c.WaitFor(2));
    EXPECT_EQ(c.received[1].second[192], 9) << "the unsolicited reply shows the new port C";
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet.received.size() == 2; }, 3000));

    // `c` asks for nothing new: only its own answer, and the quiet one hears nothing.
    c.Send(Address(0x7F, 0x7F, {0x7F, 0x7F, 0x7F, 0x7F}), QStringLiteral("127.0.0.3"));
    ASSERT_TRUE(c.WaitFor(3));
    QTest::qWait(100);
    EXPECT_EQ(c.received.size(), 3u);
    EXPECT_EQ(quiet.received.size(), 2u);
    EXPECT_EQ(s.simulator->node(0).state().repliesSent, 0u) << "other nodes stay silent";
}

TEST(NodeSimulator, ChattyNodesRepeatTheirReplyToControllersThatAsked) {
    Controller c;
    OtherController quiet(c.port());
    sim::NodeSimulator::Options o;
    o.nodes = 2;
    o.port = c.port();
    o.unsolicitedMs = 20;
    sim::NodeSimulator simulator(o);
    ASSERT_TRUE(simulator.Start());
    Bytes silentPoll = Poll();
    silentPoll[12] = 0x00;
    c.Send(Poll(), QStringLiteral("127.255.255.255"));
    quiet.Send(silentPoll, QStringLiteral("127.255.255.255"));
    EXPECT_TRUE(c.WaitFor(2 + 2 * 5)) << "answers, then repeats from both nodes";
    EXPECT_EQ(quiet.received.size(), 2u) << "only the answers to its poll";
}

TEST(NodeSimulator, ArtIpProgAppliesCommandBitsAndRepliesWithCurrentSettings) {
    struct Case {
        const char* what;
        std::uint8_t command;
        std::array<std::uint8_t, 4> ip, mask, gateway; // as the node then reports them
        std::uint8_t status;
    };
    const Case cases[] = {
        {"0 is a query", 0x00, {127, 0, 0, 2}, {255, 0, 0, 0}, {127, 0, 0, 1}, 0x00},
        {"0x96 programs address, mask, gateway",
         0x96,
         {127, 0, 0, 77},
         {255, 255, 0, 0},
         {127, 0, 0, 9},
         0x00},
        {"0xD6 turns DHCP on and keeps the address",
         0xD6,
         {127, 0, 0, 2},
         {255, 0, 0, 0},
         {127, 0, 0, 1},
         0x40},
        {"0x82 programs the mask alone",
         0x82,
         {127, 0, 0, 2},
         {255, 255, 0, 0},
         {127, 0, 0, 1},
         0x00},
        {"without bit 7 nothing is programmed",
         0x16,
         {127, 0, 0, 2},
         {255, 0, 0, 0},
         {127, 0, 0, 1},
         0x00},
    };
    for (const Case& k : cases) {
        Controller c;
        Simulated s(c, 1);
        c.Send(IpProg(k.command, {127, 0, 0, 77}, {255, 255, 0, 0}, {127, 0, 0, 9}),
               QStringLiteral("127.0.0.2"));
        ASSERT_TRUE(c.WaitFor(1)) << k.what;
        const auto& [from, r] = c.received[0];
        EXPECT_EQ(from, QStringLiteral("127.0.0.2"))
            << k.what << ": the reply leaves from the old address";
        ASSERT_EQ(r.size(), 34u);
        EXPECT_EQ(sim::wire::OpCodeOf(r), 0xF900);
        EXPECT_EQ(Bytes(r.begin() + 16, r.begin() + 20), Bytes(k.ip.begin(), k.ip.end())) << k.what;
        EXPECT_EQ(Bytes(r.begin() + 20, r.begin() + 24), Bytes(k.mask.begin(), k.mask.end()))
            << k.what;
        EXPECT_EQ(r[26], k.status) << k.what;
        EXPECT_EQ(Bytes(r.begin() + 28, r.begin() + 32), Bytes(k.gateway.begin(), k.gateway.end()))
            << k.what;
        EXPECT_EQ(s.simulator->node(0).state().dhcp, k.status == 0x40) << k.what;
    }
}

TEST(NodeSimulator, ANodeGivenANewAddressAnswersThere) {
    Controller c;
    Simulated s(c, 1);
    c.Send(IpProg(0x96, {127, 0, 0, 77}, {255, 0, 0, 0}, {127, 0, 0, 1}),
           QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(c.WaitFor(1));
    c.Send(Address(0x7F, 0x7F, {0x7F, 0x7F, 0x7F, 0x7F}), QStringLiteral("127.0.0.77"));
    ASSERT_TRUE(c.WaitFor(2));
    EXPECT_EQ(c.received[1].first, QStringLiteral("127.0.0.77"));
    EXPECT_EQ(Bytes(c.received[1].second.begin() + 10, c.received[1].second.begin() + 14),
              (Bytes{127, 0, 0, 77}));
}

TEST(NodeSimulator, ArtDmxIsCountedPerUniverseAndItsLastFrameKept) {
    Controller c;
    Simulated s(c, 2);
    Bytes dmx = Header(0x5000, 18 + 512);
    dmx[14] = 0x2C; // universe 300
    dmx[15] = 0x01;
    dmx[16] = 0x02;
    dmx[18] = 11;
    dmx[529] = 99;
    c.Send(dmx, QStringLiteral("127.255.255.255"));
    dmx[12] = 7;
    dmx[18] = 22;
    c.Send(dmx, QStringLiteral("127.255.255.255"));
    // A frame that claims 512 bytes but carries 4: only the 4 are kept.
    Bytes cut(dmx.begin(), dmx.begin() + 22);
    cut[14] = 5;
    cut[15] = 0;
    c.Send(cut, QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.simulator->node(0).state().dmx.count(5) == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return s.simulator->node(1).state().dmx.count(300) == 1 &&
               s.simulator->node(1).state().dmx.at(300).frames == 2;
    }));

    const sim::DmxSeen& seen = s.simulator->node(0).state().dmx.at(300);
    EXPECT_EQ(seen.frames, 2u);
    EXPECT_EQ(seen.sequence, 7);
    ASSERT_EQ(seen.last.size(), 512u);
    EXPECT_EQ(seen.last[0], 22);
    EXPECT_EQ(seen.last[511], 99);
    EXPECT_EQ(s.simulator->node(0).state().dmx.at(5).last.size(), 4u);
    EXPECT_EQ(s.simulator->node(1).state().dmx.count(5), 0u);
}

TEST(NodeSimulator, DropAndDelayShapeTheReplies) {
    Controller c;
    Simulated s(c, 2);
    s.simulator->SetDropRate(1.0);
    c.Send(Poll(), QStringLiteral("127.255.255.255"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.simulator->node(1).state().repliesDropped == 1; }));
    EXPECT_EQ(s.simulator->node(0).state().repliesDropped, 1u);

    s.simulator->SetDropRate(0.0);
    s.simulator->SetDelay(200, 0);
    int handled = 0;
    QObject::connect(s.simulator.get(), &sim::NodeSimulator::datagramHandled, [&] { ++handled; });
    c.Send(Poll(), QStringLiteral("127.255.255.255"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled == 2; }));
    EXPECT_EQ(s.simulator->node(0).state().repliesSent, 0u) << "the reply waits for its timer";
    ASSERT_TRUE(c.WaitFor(2));
    EXPECT_EQ(s.simulator->node(0).state().repliesSent, 1u);
}

TEST(NodeSimulator, AddOnsRegisterOpcodeHandlersAndKeepStatePerNode) {
    Controller c;
    Simulated s(c, 2);
    struct Loader {
        int blocks = 0;
    };
    s.simulator->AddNodeSetup([](sim::SimNode& node) {
        node.OnOpcode(0x8679, [](sim::SimNode& n, const sim::SimNode::Datagram& d) {
            ++n.Extension<Loader>().blocks;
            n.Reply(sim::wire::NewPacket(0x8679, 12), d);
        });
    });
    Bytes block = Header(0x8679, 20);
    c.Send(block, QStringLiteral("127.0.0.3"));
    c.Send(Bytes{'n', 'o', 't', ' ', 'a', 'r', 't', '-', 'n', 'e', 't', 0},
           QStringLiteral("127.0.0.3"));
    ASSERT_TRUE(c.WaitFor(1));
    EXPECT_EQ(c.received[0].first, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(s.simulator->node(1).Extension<Loader>().blocks, 1);
    EXPECT_EQ(s.simulator->node(0).Extension<Loader>().blocks, 0);
}

} // namespace
