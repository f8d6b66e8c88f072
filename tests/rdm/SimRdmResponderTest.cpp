// The simulator's RDM responders, pinned to E1.20 and the Art-Net RDM packets byte by byte,
// so that a fault in them cannot hide one in the tool.

#include "rdm/ControllerUid.h"
#include "sim/NodeSimulator.h"
#include "sim/RdmNodeBus.h"
#include "sim/RdmResponder.h"

#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kUid = 0x7FF000010001;

// Appends a 48-bit UID as six bytes, most significant first.
void PushUid(Bytes& b, std::uint64_t uid) {
    for (int shift = 40; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(uid >> shift));
}

// An E1.20 request from its sub-start code, checksum included.
Bytes Request(std::uint8_t cc, std::uint16_t pid, const Bytes& data, std::uint64_t to = kUid,
              std::uint16_t subDevice = 0) {
    // The length byte counts from the start code to the end of the parameter data: 24 header bytes
    // plus PDL, so an empty GET gives 24 and a two-byte SET gives 26.
    Bytes m = {0x01, static_cast<std::uint8_t>(24 + data.size())};
    PushUid(m, to);
    PushUid(m, rdm::ControllerUid());
    // Transaction number 0x2A, port ID 1 and message count 0, then sub-device, command class, PID
    // and PDL, with the 16-bit fields big-endian.
    m.insert(m.end(),
             {0x2A, 0x01, 0x00, static_cast<std::uint8_t>(subDevice >> 8),
              static_cast<std::uint8_t>(subDevice), cc, static_cast<std::uint8_t>(pid >> 8),
              static_cast<std::uint8_t>(pid), static_cast<std::uint8_t>(data.size())});
    m.insert(m.end(), data.begin(), data.end());
    // The sum starts at 0xCC because the start code is not in the buffer yet still counts in the
    // E1.20 checksum; the 16-bit sum is appended high byte first.
    unsigned sum = 0xCC;
    for (std::uint8_t b : m)
        sum += b;
    m.push_back(static_cast<std::uint8_t>(sum >> 8));
    m.push_back(static_cast<std::uint8_t>(sum));
    return m;
}

// A responder with known values so every answer can be checked byte for byte: personality 2 of 3
// with footprint 16, and start address 300.
sim::RdmResponder Responder() {
    sim::RdmResponder r;
    r.uid = kUid;
    r.manufacturerLabel = "Maker";
    r.modelDescription = "Spot";
    r.deviceLabel = "Front left";
    r.modelId = 0x0102;
    r.productCategory = 0x0102;
    r.softwareVersion = 0x01020304;
    r.personalities = {{8, "Basic"}, {16, "Standard"}, {24, "Extended"}};
    r.personality = 2;
    r.startAddress = 300;
    return r;
}

TEST(SimRdmResponder, DeviceInfoAnswerByteTable) {
    sim::RdmResponder r = Responder();
    const Bytes answer = sim::AnswerRdmRequest(r, Request(0x20, 0x0060, {})).response;
    // The answer also starts at the sub-start code, and its length is 24 plus the 19 bytes of
    // DEVICE_INFO data.
    Bytes expected = {0x01, 24 + 19};
    PushUid(expected, rdm::ControllerUid()); // back to the requester
    PushUid(expected, kUid);
    expected.insert(expected.end(), {
                                        0x2A,                   // transaction number echoed
                                        0x00,                   // ACK
                                        0x00,                   // message count
                                        0x00, 0x00,             // sub-device
                                        0x21,                   // GET_COMMAND_RESPONSE
                                        0x00, 0x60,             // DEVICE_INFO
                                        19,                     // PDL
                                        0x01, 0x00,             // protocol version 1.0
                                        0x01, 0x02,             // model
                                        0x01, 0x02,             // category
                                        0x01, 0x02, 0x03, 0x04, // software version
                                        0x00, 0x10,             // footprint of personality 2
                                        0x02, 0x03,             // personality 2 of 3
                                        0x01, 0x2C,             // start address 300
                                        0x00, 0x00,             // sub-devices
                                        0x00,                   // sensors
                                    });
    // The same checksum rule as Request, start code included by the initial 0xCC.
    unsigned sum = 0xCC;
    for (std::uint8_t b : expected)
        sum += b;
    expected.push_back(static_cast<std::uint8_t>(sum >> 8));
    expected.push_back(static_cast<std::uint8_t>(sum));
    EXPECT_EQ(answer, expected);
}

TEST(SimRdmResponder, SubDevicesAnswerAsTheRootAndOthersAreOutOfRange) {
    sim::RdmResponder r = Responder();
    r.subDevices = 2;
    struct Case {
        std::uint16_t subDevice;
        std::uint8_t type; // 0 ACK, 2 NACK
    } cases[] = {{0, 0x00}, {1, 0x00}, {2, 0x00}, {3, 0x02}, {0xFFFF, 0x02}};
    for (const Case& c : cases) {
        const Bytes answer =
            sim::AnswerRdmRequest(r, Request(0x20, 0x0060, {}, kUid, c.subDevice)).response;
        ASSERT_GT(answer.size(), 24u) << c.subDevice;
        // Offset 15 holds the response type where the request had its port ID, and offsets 17 and
        // 18 hold the sub-device.
        EXPECT_EQ(answer[15], c.type) << c.subDevice;
        EXPECT_EQ(answer[17] << 8 | answer[18], c.subDevice) << "sub-device echoed";
        if (c.type == 0x00) {
            // Data begins at offset 23; the sub-device count sits at data offset 16, after
            // protocol, model, category, software version, footprint, personality and start
            // address.
            EXPECT_EQ(answer[23 + 16] << 8 | answer[23 + 17], 2) << "DEVICE_INFO sub-device count";
        }
    }
}

TEST(SimRdmResponder, GetAnswers) {
    sim::RdmResponder r = Responder();
    // Each PID with its request data and the exact data expected back: labels with no terminator,
    // personality 2 of 3, personality 3 as its number, footprint 24 and name, start address 300 as
    // 0x012C, and identify off.
    struct Case {
        std::uint16_t pid;
        Bytes request;
        Bytes data;
    } cases[] = {
        {0x0081, {}, {'M', 'a', 'k', 'e', 'r'}},
        {0x0080, {}, {'S', 'p', 'o', 't'}},
        {0x0082, {}, {'F', 'r', 'o', 'n', 't', ' ', 'l', 'e', 'f', 't'}},
        {0x00E0, {}, {2, 3}},
        {0x00E1, {3}, {3, 0x00, 0x18, 'E', 'x', 't', 'e', 'n', 'd', 'e', 'd'}},
        {0x00F0, {}, {0x01, 0x2C}},
        {0x1000, {}, {0}},
    };
    for (const Case& c : cases) {
        const Bytes answer = sim::AnswerRdmRequest(r, Request(0x20, c.pid, c.request)).response;
        ASSERT_GE(answer.size(), 25u) << c.pid;
        EXPECT_EQ(answer[15], 0x00) << "ACK";
        // Offset 19 is the command class, 0x21 being the GET response.
        EXPECT_EQ(answer[19], 0x21);
        // The parameter data runs from offset 23 up to the two checksum bytes.
        EXPECT_EQ(Bytes(answer.begin() + 23, answer.end() - 2), c.data) << c.pid;
    }
}

TEST(SimRdmResponder, SetsApplyAndAnswerWithoutData) {
    sim::RdmResponder r = Responder();
    // Start address 7, personality 3, label and identify on are set in turn on the same responder,
    // so all four changes are checked together at the end.
    struct Case {
        std::uint16_t pid;
        Bytes data;
    } cases[] = {
        {0x00F0, {0x00, 0x07}}, {0x00E0, {3}}, {0x0082, {'W', 'a', 's', 'h'}}, {0x1000, {1}}};
    for (const Case& c : cases) {
        const Bytes answer = sim::AnswerRdmRequest(r, Request(0x30, c.pid, c.data)).response;
        ASSERT_EQ(answer.size(), 25u); // 23 header bytes, no data, checksum
        EXPECT_EQ(answer[15], 0x00);
        EXPECT_EQ(answer[19], 0x31);
        // Offset 22 is the PDL, 0 for every SET response here.
        EXPECT_EQ(answer[22], 0);
    }
    EXPECT_EQ(r.startAddress, 7);
    EXPECT_EQ(r.personality, 3);
    // The footprint follows the new personality: 24 for personality 3.
    EXPECT_EQ(r.Footprint(), 24);
    EXPECT_EQ(r.deviceLabel, "Wash");
    EXPECT_TRUE(r.identify);
}

TEST(SimRdmResponder, NacksCarryTheirReason) {
    // Reasons are E1.20 NACK reason codes: 0x0000 unknown PID, 0x0001 format error, 0x0005
    // unsupported command class, 0x0006 data out of range, 0x0009 sub-device out of range.
    struct Case {
        std::uint8_t cc;
        std::uint16_t pid;
        Bytes data;
        std::uint16_t subDevice;
        std::uint16_t reason;
    } cases[] = {
        {0x20, 0x1234, {}, 0, 0x0000},             // unknown PID
        {0x30, 0x00F0, {0x00, 0x00}, 0, 0x0006},   // start address 0
        {0x30, 0x00F0, {0x02, 0x01}, 0, 0x0006},   // start address 513
        {0x30, 0x00F0, {0x01}, 0, 0x0001},         // one byte
        {0x30, 0x00E0, {4}, 0, 0x0006},            // personality 4 of 3
        {0x20, 0x00E1, {0}, 0, 0x0006},            // description 0
        {0x30, 0x1000, {2}, 0, 0x0006},            // identify 2
        {0x30, 0x0060, {}, 0, 0x0005},             // DEVICE_INFO cannot be set
        {0x20, 0x0060, {1}, 0, 0x0001},            // a GET with data
        {0x30, 0x0082, Bytes(33, 'x'), 0, 0x0001}, // label over 32 bytes
        {0x20, 0x0060, {}, 5, 0x0009},             // no sub-devices
        {0x10, 0x0001, {}, 0, 0x0005},             // discovery is not handled here
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh responder, so the checks after its answer show that a
        // refused request changed none of the settings.
        sim::RdmResponder r = Responder();
        const Bytes answer =
            sim::AnswerRdmRequest(r, Request(c.cc, c.pid, c.data, kUid, c.subDevice)).response;
        // A NACK carries exactly the two-byte reason, so 23 + 2 + 2 = 27 bytes.
        ASSERT_EQ(answer.size(), 27u) << c.pid;
        EXPECT_EQ(answer[15], 0x02) << "NACK_REASON";
        // The response class is the request class plus one, 0x11 for the discovery case too.
        EXPECT_EQ(answer[19], c.cc + 1);
        EXPECT_EQ(answer[22], 2);
        EXPECT_EQ((answer[23] << 8) | answer[24], c.reason) << std::hex << c.pid;
        EXPECT_EQ(r.startAddress, 300);
        EXPECT_EQ(r.personality, 2);
        EXPECT_EQ(r.deviceLabel, "Front left");
        EXPECT_FALSE(r.identify);
    }
}

TEST(SimRdmResponder, NoAnswerForBadFramesOrOtherDestinations) {
    const Bytes good = Request(0x30, 0x00F0, {0x00, 0x07});
    std::vector<std::pair<const char*, Bytes>> cases;
    Bytes b = good;
    // Flipping the low bit of the last byte breaks only the checksum.
    b.back() ^= 1;
    cases.emplace_back("checksum", b);
    cases.emplace_back("other UID", Request(0x30, 0x00F0, {0x00, 0x07}, kUid + 1));
    // A broadcast for manufacturer 0x7FF1, while kUid belongs to 0x7FF0.
    cases.emplace_back("other manufacturer's broadcast",
                       Request(0x30, 0x00F0, {0x00, 0x07}, 0x7FF1FFFFFFFF));
    b = good;
    b[0] = 0x02;
    cases.emplace_back("sub-start code", b);
    b = good;
    // The true length of this two-byte SET is 26, so 25 disagrees with the PDL.
    b[1] = 25;
    cases.emplace_back("length disagrees with PDL", b);
    cases.emplace_back("cut short", Bytes(good.begin(), good.end() - 1));
    cases.emplace_back("empty", Bytes{});
    for (const auto& [what, message] : cases) {
        sim::RdmResponder r = Responder();
        const sim::RdmAnswer answer = sim::AnswerRdmRequest(r, message);
        EXPECT_TRUE(answer.response.empty()) << what;
        EXPECT_EQ(r.startAddress, 300) << what;
    }
    Bytes padded = good; // ArtRdm may carry bytes after the checksum
    // Zeros after the checksum up to 280 bytes still give an answer.
    padded.resize(280, 0);
    sim::RdmResponder r = Responder();
    EXPECT_FALSE(sim::AnswerRdmRequest(r, padded).response.empty());
}

TEST(SimRdmResponder, BroadcastSetsApplySilently) {
    // The all-devices broadcast and the broadcast for kUid's own manufacturer.
    for (std::uint64_t to : {0xFFFFFFFFFFFFull, 0x7FF0FFFFFFFFull}) {
        sim::RdmResponder r = Responder();
        const sim::RdmAnswer set = sim::AnswerRdmRequest(r, Request(0x30, 0x1000, {1}, to));
        // A broadcast SET is applied but answered with nothing, and a broadcast GET gets no answer
        // either.
        EXPECT_TRUE(set.response.empty());
        EXPECT_TRUE(r.identify);
        EXPECT_TRUE(sim::AnswerRdmRequest(r, Request(0x20, 0x0060, {}, to)).response.empty());
    }
}

// --- the node side, on loopback ---------------------------------------------------------------

class Controller {
public:
    // Binds an ephemeral port on all IPv4 addresses with sharing; the simulator is started on this
    // same port, so its nodes answer here and this socket also hears its own broadcasts.
    Controller() {
        socket.bind(QHostAddress::AnyIPv4, 0,
                    QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        // Every datagram is kept with its sender address, in arrival order.
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                Bytes bytes(static_cast<std::size_t>(socket.pendingDatagramSize()));
                QHostAddress from;
                socket.readDatagram(reinterpret_cast<char*>(bytes.data()),
                                    static_cast<qint64>(bytes.size()), &from);
                received.push_back({from.toString(), bytes});
            }
        });
    }
    // Sends to the socket's own port number, which is the port the simulated nodes use.
    void Send(const Bytes& bytes, const QString& to = QStringLiteral("127.0.0.2")) {
        socket.writeDatagram(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qint64>(bytes.size()), QHostAddress(to),
                             socket.localPort());
    }
    // Waits for `count` datagrams, then a little longer for any that should not come.
    bool WaitFor(std::size_t count) {
        const bool ok = QTest::qWaitFor([&] { return received.size() >= count; }, 3000);
        QTest::qWait(30);
        return ok;
    }
    QUdpSocket socket;
    std::vector<std::pair<QString, Bytes>> received;
};

// Copies "Art-Net" with its terminating NUL into bytes 0 to 7, the opcode low byte first into 8
// and 9, and protocol version 14 into byte 11; the rest stays zero.
Bytes ArtHeader(std::uint16_t opcode, std::size_t length) {
    Bytes p(length, 0);
    const char id[] = "Art-Net";
    std::copy(id, id + 8, p.begin());
    p[8] = static_cast<std::uint8_t>(opcode);
    p[9] = static_cast<std::uint8_t>(opcode >> 8);
    p[11] = 14;
    return p;
}

class SimRdmNodes : public ::testing::Test {
protected:
    // Two nodes on the controller's port, each with `ports` ports of `perPort` responders.
    void Start(int perPort, int ports) {
        sim::NodeSimulator::Options o;
        o.nodes = 2;
        o.port = controller.socket.localPort();
        simulator = std::make_unique<sim::NodeSimulator>(o);
        sim::InstallRdmResponders(*simulator, {perPort, ports});
        QString error;
        ASSERT_TRUE(simulator->Start(&error)) << error.toStdString();
    }
    Controller controller;
    std::unique_ptr<sim::NodeSimulator> simulator;
};

TEST_F(SimRdmNodes, TodControlGetsTheTableOfThatPortInBlocksOf200) {
    Start(450, 2);
    Bytes control = ArtHeader(0x8200, 24);
    control[21] = 0x00;
    control[23] = 0x01; // node 1 (127.0.0.2), port B
    controller.Send(control, QStringLiteral("127.255.255.255"));
    // One echo of the broadcast itself plus three ArtTodData packets.
    ASSERT_TRUE(controller.WaitFor(4));
    std::vector<Bytes> tod;
    // Only the opcode's high byte is checked: 0x81 picks ArtTodData out from the echoed
    // ArtTodControl.
    for (const auto& [from, bytes] : controller.received)
        if (bytes[9] == 0x81) {
            EXPECT_EQ(from, QStringLiteral("127.0.0.2"));
            tod.push_back(bytes);
        }
    ASSERT_EQ(tod.size(), 3u);
    // 450 UIDs in blocks of at most 200 give 200, 200 and 50; each packet is 28 header bytes plus
    // 6 per UID.
    const std::uint8_t counts[] = {200, 200, 50};
    for (std::size_t k = 0; k < 3; ++k) {
        const Bytes& p = tod[k];
        ASSERT_EQ(p.size(), 28u + 6u * counts[k]);
        EXPECT_EQ(p[12], 0x01);               // RdmVer
        EXPECT_EQ(p[13], 2);                  // port B
        EXPECT_EQ(p[21], 0x00);               // Net
        EXPECT_EQ(p[22], 0x00);               // full table
        EXPECT_EQ(p[23], 0x01);               // Address
        EXPECT_EQ((p[24] << 8) | p[25], 450); // UidTotal
        EXPECT_EQ(p[26], k);                  // BlockCount
        EXPECT_EQ(p[27], counts[k]);
    }
    // First UID of block 1 is responder 200: 7FF0:000101C9.
    EXPECT_EQ(Bytes(tod[1].begin() + 28, tod[1].begin() + 34),
              (Bytes{0x7F, 0xF0, 0x00, 0x01, 0x01, 0xC9}));
}

TEST_F(SimRdmNodes, TodRequestAndPortsWithoutResponders) {
    Start(3, 1);
    // ArtTodRequest: Net in byte 21, command in 22, address count in 23 and the addresses from 24.
    Bytes request = ArtHeader(0x8000, 26);
    request[21] = 0;    // Net
    request[22] = 0;    // TodFull
    request[23] = 2;    // two addresses follow
    request[24] = 0x10; // node 2 (Sub-Net 1), port A
    request[25] = 0x11; // node 2, port B: no responders
    controller.Send(request, QStringLiteral("127.255.255.255"));
    // The echo plus one table for each of the two addresses.
    ASSERT_TRUE(controller.WaitFor(3));
    std::vector<Bytes> tod;
    for (const auto& [from, bytes] : controller.received)
        if (bytes[9] == 0x81 && from == QStringLiteral("127.0.0.3"))
            tod.push_back(bytes);
    ASSERT_EQ(tod.size(), 2u);
    EXPECT_EQ(tod[0][27], 3);
    EXPECT_EQ(tod[1][13], 2);
    EXPECT_EQ(tod[1][27], 0) << "an empty table is still a full table";
}

Bytes ArtRdm(std::uint16_t portAddress, const Bytes& message, std::uint8_t command = 0) {
    // RdmVer 1, Net in byte 21, command in 22, address in 23, then the RDM message without its
    // start code, zero-padded to 304 bytes.
    Bytes p = ArtHeader(0x8300, 24);
    p[12] = 0x01;
    p[21] = static_cast<std::uint8_t>(portAddress >> 8);
    p[22] = command;
    p[23] = static_cast<std::uint8_t>(portAddress);
    p.insert(p.end(), message.begin(), message.end());
    p.resize(304, 0);
    return p;
}

TEST_F(SimRdmNodes, ArtRdmReachesTheResponderBehindThatPortAddress) {
    Start(2, 1);
    const std::uint64_t second = 0x7FF000020002; // node 2, port A, responder 2
    controller.Send(ArtRdm(0x0010, Request(0x30, 0x00F0, {0x00, 0x21}, second)),
                    QStringLiteral("127.255.255.255"));
    // The same UID on a port-address that is not its own: nobody answers.
    controller.Send(ArtRdm(0x0000, Request(0x30, 0x00F0, {0x00, 0x22}, second)),
                    QStringLiteral("127.255.255.255"));
    // A command other than ArProcess is not passed on.
    controller.Send(ArtRdm(0x0010, Request(0x30, 0x00F0, {0x00, 0x23}, second), 1),
                    QStringLiteral("127.255.255.255"));
    ASSERT_TRUE(controller.WaitFor(4)); // our own three broadcasts and one answer
    std::vector<std::pair<QString, Bytes>> answers;
    for (const auto& r : controller.received)
        if (r.second[9] == 0x83 && r.second.size() > 43 && r.second[43] == 0x31)
            answers.push_back(r);
    ASSERT_EQ(answers.size(), 1u);
    const auto& [from, p] = answers[0];
    EXPECT_EQ(from, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(p.size(), 24u + 25u); // header, message without start code, checksum
    EXPECT_EQ(p[12], 0x01);
    EXPECT_EQ(p[21], 0x00);
    EXPECT_EQ(p[23], 0x10);
    // Offset 24 is the sub-start code, and offsets 32 to 37 the message's source UID, which is the
    // responder's.
    EXPECT_EQ(p[24], 0x01);
    EXPECT_EQ(Bytes(p.begin() + 32, p.begin() + 38), (Bytes{0x7F, 0xF0, 0x00, 0x02, 0x00, 0x02}));
    // Only the first request took effect: 0x21, not 0x22 or 0x23.
    EXPECT_EQ(simulator->node(1).Extension<sim::RdmNodeBus>().Find(second)->startAddress, 0x21);
}

} // namespace
