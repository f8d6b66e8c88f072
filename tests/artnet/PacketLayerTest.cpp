// Byte layouts of the common header and the ArtDmx packet, and where datagrams are routed.

#include "artnet/ArtNetLink.h"
#include "artnet/ArtNetPacket.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

using namespace artnet;

namespace {

std::vector<std::uint8_t> Datagram(const char* id, std::uint16_t opcode, std::size_t length = 20) {
    std::vector<std::uint8_t> bytes(length, 0);
    for (std::size_t i = 0; i < 8 && i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(id[i]);
    if (length >= 10) {
        bytes[8] = static_cast<std::uint8_t>(opcode & 0xFF);
        bytes[9] = static_cast<std::uint8_t>(opcode >> 8);
    }
    return bytes;
}

} // namespace

TEST(ArtNetHeader, WritesIdOpcodeAndVersionAndClearsOnlyThePacketLength) {
    std::array<std::uint8_t, kTxBufferSize> tx{};
    tx.fill(0xEE);
    BeginPacket(tx, 18, OpPoll);
    const std::array<std::uint8_t, 12> expected = {'A', 'r', 't',  '-',  'N', 'e',
                                                   't', 0,   0x00, 0x20, 0,   14};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(tx[i], expected[i]) << "offset " << i;
    for (std::size_t i = 12; i < 18; ++i)
        EXPECT_EQ(tx[i], 0) << "offset " << i;
    EXPECT_EQ(tx[18], 0xEE) << "bytes past the packet are left alone";
}

TEST(ArtNetHeader, CheckTellsArtNetMadrixAndOther) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {Datagram("Art-Net", OpPoll), 1},
        {Datagram("MadrixN", OpDmx), 2},
        {Datagram("Art-Nex", OpPoll), 0},
        {{'A', 'r', 't', '-', 'N', 'e', 't'}, 0}, // 7 bytes: no room for the zero byte
        {{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckArtNetHeader(c.bytes), c.expected);
}

TEST(ArtDmxLayout, ByteTableForUniversesAndLength) {
    struct Case {
        std::uint16_t universe;
        std::uint8_t subUni;
        std::uint8_t net;
    };
    const Case cases[] = {{0, 0x00, 0x00}, {256, 0x00, 0x01}, {32767, 0xFF, 0x7F}};
    std::array<std::uint8_t, 512> levels{};
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<std::uint8_t>(i * 7);
    for (const Case& c : cases) {
        std::array<std::uint8_t, kTxBufferSize> tx{};
        const std::size_t n = BuildArtDmxLayout(tx, OpDmx, 0x42, c.universe, levels);
        EXPECT_EQ(n, 530u);
        EXPECT_EQ(tx[8], 0x00); // OpCode 0x5000, low byte first
        EXPECT_EQ(tx[9], 0x50);
        EXPECT_EQ(tx[10], 0);    // ProtVerHi
        EXPECT_EQ(tx[11], 14);   // ProtVerLo
        EXPECT_EQ(tx[12], 0x42); // Sequence
        EXPECT_EQ(tx[13], 0);    // Physical
        EXPECT_EQ(tx[14], c.subUni) << "universe " << c.universe;
        EXPECT_EQ(tx[15], c.net) << "universe " << c.universe;
        EXPECT_EQ(tx[16], 0x02); // Length 512, high byte first
        EXPECT_EQ(tx[17], 0x00);
        EXPECT_EQ(tx[18], levels[0]);
        EXPECT_EQ(tx[529], levels[511]);
    }
}

TEST(ArtDmxLayout, FirmwarePayloadSetsLengthAndIsCutAt512) {
    std::array<std::uint8_t, kTxBufferSize> tx{};
    std::vector<std::uint8_t> payload(43, 0xAB);
    EXPECT_EQ(BuildArtDmxLayout(tx, OpIapStart, 0, 300, payload), 61u);
    EXPECT_EQ(tx[8], 0x78);
    EXPECT_EQ(tx[9], 0x86);
    EXPECT_EQ(tx[14], 0x2C);
    EXPECT_EQ(tx[15], 0x01);
    EXPECT_EQ(tx[16], 0x00);
    EXPECT_EQ(tx[17], 43);
    payload.assign(600, 1);
    EXPECT_EQ(BuildArtDmxLayout(tx, OpIapData, 0, 0, payload), 530u);
}

TEST(ArtDmxSequence, RunsOneTo255AndNeverSendsZero) {
    ArtNetLink link;
    for (int i = 1; i <= 255; ++i)
        EXPECT_EQ(link.TakeSequence(), static_cast<std::uint8_t>(i));
    EXPECT_EQ(link.TakeSequence(), 1) << "255 is followed by 1";
    link.ArtDmxSequence = 0; // written from outside
    EXPECT_EQ(link.TakeSequence(), 1);
}

TEST(ReceivePath, RoutesByOpcodeAndWritesTheBannerOnlyForTheFirstDatagram) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        Route route;
    };
    const Case cases[] = {
        {"not Art-Net, first datagram", {'h', 'e', 'l', 'l', 'o'}, Route::Drop},
        {"MadrixN", Datagram("MadrixN", OpDmx), Route::Drop},
        {"our own ArtPoll", Datagram("Art-Net", OpPoll), Route::Drop},
        {"ArtPollReply", Datagram("Art-Net", OpPollReply), Route::PollReply},
        {"ArtDmx", Datagram("Art-Net", OpDmx), Route::Dmx},
        {"ArtNzs goes to the ArtDmx handler", Datagram("Art-Net", OpNzs), Route::Dmx},
        {"ArtTodData", Datagram("Art-Net", OpTodData), Route::TodData},
        {"ArtRdm", Datagram("Art-Net", OpRdm), Route::Rdm},
        {"ArtIpProgReply", Datagram("Art-Net", OpIpProgReply), Route::IpProgReply},
        {"ArtAddress is only sent", Datagram("Art-Net", OpAddress), Route::Drop},
        {"unknown opcode", Datagram("Art-Net", 0x1234), Route::Drop},
        {"header without opcode", Datagram("Art-Net", 0, 8), Route::Drop},
    };
    ArtNetLink link;
    EXPECT_FALSE(link.Receive({}).writeBanner) << "an empty datagram does not count";
    bool first = true;
    for (const Case& c : cases) {
        const ArtNetLink::Received r = link.Receive(c.bytes);
        EXPECT_EQ(r.route, c.route) << c.what;
        EXPECT_EQ(r.writeBanner, first) << c.what;
        first = false;
    }
}

TEST(ReceivePath, OnlyProtVer14AndLaterIsActedOnExceptInArtPollReply) {
    struct Case {
        const char* what;
        std::uint16_t opcode;
        std::size_t length;
        std::uint8_t hi, lo;
        const char* problem;
    };
    const Case cases[] = {
        {"14", OpDmx, 20, 0, 14, nullptr},
        {"15, a later version", OpTodData, 20, 0, 15, nullptr},
        {"0", OpDmx, 20, 0, 0, "ProtVer below 14"},
        {"13", OpIpProgReply, 34, 0, 13, "ProtVer below 14"},
        {"0x0100, a later version in the high byte", OpRdm, 40, 0x01, 0x00, nullptr},
        {"0x0E00", OpDmx, 20, 0x0E, 0x00, nullptr},
        {"cut before ProtVer", OpDmx, 11, 0, 14, "shorter than its ProtVer"},
        {"ArtPollReply has no ProtVer", OpPollReply, 239, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        auto d = Datagram("Art-Net", c.opcode, c.length);
        if (c.length > 11) {
            d[10] = c.hi;
            d[11] = c.lo;
        }
        EXPECT_STREQ(ProtVerProblem(d), c.problem) << c.what;
    }
}

TEST(ReceivePath, BytesPastAShortDatagramReadZeroAndLongOnesAreCut) {
    ArtNetLink link;
    std::vector<std::uint8_t> big(1600, 0x55);
    link.Receive(big);
    EXPECT_EQ(link.rxLength, 1501u);
    link.Receive(Datagram("Art-Net", OpDmx, 20));
    EXPECT_EQ(link.rxLength, 20u);
    for (std::size_t i = 20; i < link.ArtNetRxBuffer.size(); ++i)
        ASSERT_EQ(link.ArtNetRxBuffer[i], 0) << "offset " << i;
}

TEST(ReceivePath, RandomDatagramsOfEveryLengthAreHandledSafely) {
    // Run under the sanitizer build: any read past a buffer is a finding.
    ArtNetLink link;
    std::mt19937 random(12345);
    std::vector<std::uint8_t> bytes(1501);
    for (std::size_t length = 0; length <= 1501; ++length) {
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        if (length % 3 == 0 && length >= 10) { // keep some with a valid ID to reach routing
            const char id[] = "Art-Net";
            std::copy(id, id + 8, bytes.begin());
        }
        const auto r = link.Receive({bytes.data(), length});
        EXPECT_EQ(link.rxLength, length);
        (void)r;
    }
}
