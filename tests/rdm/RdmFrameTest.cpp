// Wire formats of the RDM subsystem: ArtTodControl, ArtTodData, the ArtRdm request frame and
// the decoding of responses.

#include "rdm/RdmFrame.h"
#include "rdm/ArtTod.h"
#include "rdm/ControllerUid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the Art-Net ID and NUL, the opcode low byte first, then protocol version 0, 14.
Bytes Header(std::uint8_t opLow, std::uint8_t opHigh) {
    return {'A', 'r', 't', '-', 'N', 'e', 't', 0, opLow, opHigh, 0, 14};
}

TEST(ArtTodControl, ByteTableForPortAddress300) {
    // The 0xEE fill reveals any byte written past the returned length.
    std::array<std::uint8_t, 530> tx;
    tx.fill(0xEE);
    ASSERT_EQ(rdm::BuildTodControl(tx, 300), 24u);
    // The opcode is 0x8200, OpTodControl.
    Bytes expected = Header(0x00, 0x82);
    expected.insert(expected.end(), 9, 0); // 12..20 filler and spare
    expected.push_back(0x01);              // 21 Net: 300 >> 8
    expected.push_back(0x00);              // 22 Command: none
    expected.push_back(0x2C);              // 23 Address: 300 & 0xFF = 44
    EXPECT_EQ(Bytes(tx.begin(), tx.begin() + 24), expected);
    EXPECT_EQ(tx[24], 0xEE) << "only 24 bytes are written";
}

TEST(ArtTodControl, NetKeepsOnlySevenBits) {
    std::array<std::uint8_t, 24> tx{};
    // 0xFFFF gives Net 0xFF & 0x7F = 0x7F, while the address byte keeps 0xFF.
    rdm::BuildTodControl(tx, 0xFFFF);
    EXPECT_EQ(tx[21], 0x7F);
    EXPECT_EQ(tx[23], 0xFF);
}

// UidTotal's low byte is the number of UIDs carried, but UidCount in byte 27 is the separate count
// argument, so a test can make the two disagree. UIDs follow as six bytes each, most significant
// first.
Bytes TodData(std::uint8_t port, std::uint8_t net, std::uint8_t response, std::uint8_t address,
              std::uint8_t count, const std::vector<std::uint64_t>& uids) {
    Bytes d = Header(0x00, 0x81);
    d.push_back(1);    // 12 RdmVer
    d.push_back(port); // 13
    d.insert(d.end(), 6, 0);
    d.push_back(0); // 20 BindIndex
    d.push_back(net);
    d.push_back(response);
    d.push_back(address);
    d.push_back(0); // 24 UidTotal hi
    d.push_back(static_cast<std::uint8_t>(uids.size()));
    d.push_back(0); // 26 BlockCount
    d.push_back(count);
    for (std::uint64_t uid : uids)
        for (int shift = 40; shift >= 0; shift -= 8)
            d.push_back(static_cast<std::uint8_t>(uid >> shift));
    return d;
}

TEST(ArtTodData, ReadsPortAddressAndUidsInOrder) {
    // Net 0x81 loses its top bit: (0x01 << 8) | 0x2C = 300.
    const Bytes d = TodData(2, 0x81, 0, 0x2C, 2, {0x12AB000000C5, 0x00FF00000001});
    const rdm::TodData tod = rdm::ParseTodData(d);
    EXPECT_EQ(tod.port, 2);
    EXPECT_EQ(tod.portAddress, 300) << "only the low 7 bits of Net count";
    EXPECT_EQ(tod.commandResponse, 0);
    ASSERT_EQ(tod.uidsPresent, 2u);
    EXPECT_EQ(tod.uids[0], 0x12AB000000C5u);
    EXPECT_EQ(tod.uids[1], 0x00FF00000001u);
}

TEST(ArtTodData, UidCountPastTheDatagramTakesOnlyCompleteUids) {
    // UidCount claims 5 UIDs, but only 2 complete ones and one stray byte follow.
    Bytes d = TodData(1, 0, 0, 1, 5, {0x111111111111, 0x222222222222});
    d.push_back(0x33); // a third UID cut after its first byte
    const rdm::TodData tod = rdm::ParseTodData(d);
    // uidCount is reported as written, while uidsPresent counts only the UIDs that fit in the
    // datagram.
    EXPECT_EQ(tod.uidCount, 5);
    EXPECT_EQ(tod.uidsPresent, 2u);

    const Bytes shortPacket(d.begin(), d.begin() + 20); // ends before Net
    // A datagram too short to reach Net yields no UIDs and port-address 0 instead of reading past
    // its end.
    const rdm::TodData empty = rdm::ParseTodData(shortPacket);
    EXPECT_EQ(empty.uidsPresent, 0u);
    EXPECT_EQ(empty.portAddress, 0);
}

std::array<std::uint8_t, 530> Frame(std::uint64_t uid, std::uint16_t port, std::uint8_t tn,
                                    std::uint8_t cc, std::uint16_t pid, const Bytes& data,
                                    std::size_t* length) {
    std::array<std::uint8_t, 530> tx;
    tx.fill(0xEE);
    // The controller UID is set before the frame begins, because it becomes the frame's source
    // UID.
    rdm::SetControllerUid(0x7FF000000001);
    rdm::BeginRdmFrame(tx, uid, port, tn);
    rdm::WriteRdmCommand(tx, cc, pid, data);
    *length = rdm::FinishRdmFrame(tx);
    return tx;
}

TEST(ArtRdmRequest, GetDeviceInfoWorkedExample) {
    std::size_t length = 0;
    const auto tx = Frame(0x12AB000000C5, 1, 0, 0x20, 0x0060, {}, &length);
    Bytes head = Header(0x00, 0x83);
    head.push_back(1);             // 12 RdmVer
    head.insert(head.end(), 8, 0); // 13..20
    head.push_back(0);             // 21 Net
    head.push_back(0);             // 22 Command
    head.push_back(1);             // 23 Address
    EXPECT_EQ(Bytes(tx.begin(), tx.begin() + 24), head);
    // Message length 24 counts the 0xCC start code, which the datagram leaves out, plus these 23
    // bytes through PDL.
    const Bytes message = {
        0x01,                               // sub-start code
        0x18,                               // message length 24
        0x12, 0xAB, 0x00, 0x00, 0x00, 0xC5, // destination
        0x7F, 0xF0, 0x00, 0x00, 0x00, 0x01, // source: the controller
        0x00,                               // transaction number
        0x01,                               // port ID
        0x00,                               // message count
        0x00, 0x00,                         // sub-device: root
        0x20,                               // GET_COMMAND
        0x00, 0x60,                         // DEVICE_INFO
        0x00,                               // PDL
        0x04, 0x58,                         // checksum
    };
    EXPECT_EQ(Bytes(tx.begin() + 24, tx.begin() + 24 + message.size()), message);
    // The 24-byte header plus 25 message bytes make 49.
    EXPECT_EQ(length, 24 + message.size()) << "nothing is sent after the checksum";
    for (std::size_t i = 24 + message.size(); i < 304; ++i)
        ASSERT_EQ(tx[i], 0) << "byte " << i << " after the checksum must be clear";
}

TEST(ArtRdmRequest, SetStartAddress300WithTransaction5) {
    std::size_t length = 0;
    const auto tx = Frame(0x12AB000000C5, 1, 5, 0x30, 0x00F0, {0x01, 0x2C}, &length);
    // The length is 24 plus PDL 2.
    EXPECT_EQ(tx[25], 26);   // message length
    EXPECT_EQ(tx[38], 5);    // transaction number
    EXPECT_EQ(tx[43], 0x30); // SET_COMMAND
    EXPECT_EQ(tx[44], 0x00);
    EXPECT_EQ(tx[45], 0xF0);
    EXPECT_EQ(tx[46], 2);
    // Bytes 0x01 0x2C are the start address 300.
    EXPECT_EQ(tx[47], 0x01);
    EXPECT_EQ(tx[48], 0x2C);
    // The checksum grows from the GET example's 0x458 by 2 + 5 + 0x10 + 0x90 + 2 + 0x2D = 0xD6,
    // giving 0x52E.
    EXPECT_EQ(tx[49], 0x05);
    EXPECT_EQ(tx[50], 0x2E);
    EXPECT_EQ(tx[51], 0x00);
    // The total is 24 + 25 + 2 data bytes = 51, and byte 51 stays zero.
    EXPECT_EQ(length, 51u);
}

TEST(ArtRdmRequest, ParameterDataIsCutSoTheFrameFitsIn304Bytes) {
    std::size_t length = 0;
    const Bytes big(400, 0x41);
    const auto tx = Frame(1, 0, 0, 0x30, 0x0082, big, &length);
    // The 400 data bytes are cut to kMaxPdl, and both PDL and the message length reflect the cut.
    EXPECT_EQ(tx[46], rdm::kMaxPdl);
    EXPECT_EQ(tx[25], 24 + rdm::kMaxPdl);
    // The length is 47 bytes up to PDL, then the data, then a two-byte checksum.
    EXPECT_EQ(length, 47 + rdm::kMaxPdl + 2);
    EXPECT_LE(length, 304u);
    EXPECT_EQ(tx[304], 0xEE) << "nothing is written past the datagram";
}

TEST(RdmChecksum, SumIncludesTheStartCodeAndWraps) {
    // An empty message still sums the 0xCC start code.
    EXPECT_EQ(rdm::RdmChecksum({}), 0xCC);
    const Bytes ff(300, 0xFF);
    // 0xCC + 300 × 0xFF = 76704, which wraps in 16 bits to 0x2BA0.
    EXPECT_EQ(rdm::RdmChecksum(ff), static_cast<std::uint16_t>(0xCC + 300 * 0xFF));
}

Bytes Response(std::uint8_t type, std::uint8_t cc, std::uint16_t pid, std::uint8_t pdl,
               const Bytes& data) {
    Bytes d = Header(0x00, 0x83);
    // The response body starts at byte 24, the same offset as a request.
    d.resize(24, 0);
    d.push_back(0x01);
    d.push_back(static_cast<std::uint8_t>(24 + pdl));
    d.insert(d.end(), {0x88, 0x88, 0, 0, 0, 1, 0x12, 0xAB, 0, 0, 0, 0xC5});
    d.push_back(0);    // transaction
    // In a response, the byte after the transaction number carries the response type.
    d.push_back(type); // response type
    d.push_back(0);
    d.push_back(0);
    d.push_back(0);
    d.push_back(cc);
    d.push_back(static_cast<std::uint8_t>(pid >> 8));
    d.push_back(static_cast<std::uint8_t>(pid));
    d.push_back(pdl);
    d.insert(d.end(), data.begin(), data.end());
    return d;
}

TEST(RdmResponse, PdlPastTheDatagramUsesOnlyTheBytesInside) {
    const Bytes d = Response(0, 0x21, 0x0082, 20, {'L', 'a', 'm', 'p'});
    // PDL claims 20 bytes but only 4 are present, and only those 4 become data.
    const rdm::RdmResponse r = rdm::ParseRdmResponse(d);
    EXPECT_EQ(r.commandClass, 0x21);
    EXPECT_EQ(r.pid, 0x0082);
    EXPECT_EQ(r.pdl, 20);
    EXPECT_EQ(r.data.size(), 4u);
    EXPECT_EQ(rdm::LabelText(r.data), "Lamp");

    // 45 bytes end after the PID's high byte, so the PID reads 0 and no data is taken.
    const Bytes cut(d.begin(), d.begin() + 45); // ends inside the PID
    const rdm::RdmResponse s = rdm::ParseRdmResponse(cut);
    EXPECT_EQ(s.pid, 0x0000);
    EXPECT_TRUE(s.data.empty());
}

TEST(RdmResponse, DeviceInfoFieldsAndShortData) {
    const Bytes info = {0x01, 0x00, 0x12, 0x34, 0x01, 0x02, 0, 0, 0, 1,
                        0x00, 0x10, 0x02, 0x03, 0x01, 0x2C, 0, 0, 0};
    // Category is bytes 4–5, footprint 10–11 (0x0010), personality and count 12–13, and start
    // address 14–15 (0x012C = 300).
    const rdm::DeviceInfo d = rdm::DecodeDeviceInfo(info);
    EXPECT_EQ(d.productCategory, 0x0102);
    EXPECT_EQ(d.footprint, 16);
    EXPECT_EQ(d.currentPersonality, 2);
    EXPECT_EQ(d.personalityCount, 3);
    EXPECT_EQ(d.startAddress, 300);

    // Each two-byte field reads 0 unless both of its bytes are present.
    const rdm::DeviceInfo partial = rdm::DecodeDeviceInfo(std::span(info).first(11));
    EXPECT_EQ(partial.footprint, 0x0000) << "byte 11 lies outside: the field reads 0";
    EXPECT_EQ(partial.startAddress, 0);
}

TEST(RdmResponse, LabelStopsAtTheFirstZeroByte) {
    const Bytes label = {'A', 'B', 0, 'C'};
    EXPECT_EQ(rdm::LabelText(label), "AB");
    EXPECT_EQ(rdm::LabelText({}), "");
}

TEST(RdmValues, StartAddressAndIndex) {
    struct Case {
        std::int64_t asked;
        std::uint16_t sent;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {300, 300}, {512, 512}, {600, 512}, {1ll << 40, 512}};
    for (const Case& c : cases)
        EXPECT_EQ(rdm::ClampStartAddress(c.asked), c.sent) << c.asked;
    EXPECT_EQ(rdm::StartIndexFromReported(1), 0);
    // Reported addresses are one-based, index 0 is the first slot, and a reported 0 also maps to 0
    // instead of −1.
    EXPECT_EQ(rdm::StartIndexFromReported(0), 0);
    EXPECT_EQ(rdm::StartIndexFromReported(300), 299);
}

TEST(RdmValues, LabelIsCutAtACharacterBoundary) {
    const std::string ascii(40, 'x');
    // The result is at most 32 bytes and never splits a multibyte UTF-8 sequence.
    EXPECT_EQ(rdm::CutUtf8(ascii, 32).size(), 32u);
    // 31 ASCII bytes then a 3-byte character: it would end at byte 34, so it goes whole.
    const std::string mixed = std::string(31, 'a') + "\xE7\x81\xAF";
    EXPECT_EQ(rdm::CutUtf8(mixed, 32), std::string(31, 'a'));
    // Ten 3-byte characters and two more bytes: 32 bytes exactly fit.
    std::string chinese;
    for (int i = 0; i < 10; ++i)
        chinese += "\xE7\x81\xAF";
    // Thirty bytes plus two gives exactly 32, which is kept whole.
    EXPECT_EQ(rdm::CutUtf8(chinese + "ab", 32), chinese + "ab");
    // 33 bytes drop the whole last character, leaving 30.
    EXPECT_EQ(rdm::CutUtf8(chinese + "\xE7\x81\xAF", 32), chinese);
}

TEST(ProductCategoryTable, KnownCodesAndTheRest) {
    const std::pair<std::uint16_t, std::string> cases[] = {
        {0x0101, "Fixed Fixture"},
        {0x0102, "Moving Head"},
        {0x0103, "Scanner"},
        {0x0300, "Projector"},
        {0x0401, "Fog & Haze"},
        {0x0501, "Dimmer"},
        {0x0502, "CFL Dimmer"},
        {0x0504, "Switch"},
        {0x0509, "LED Dimmer"},
        {0x0503, "/"},
        {0x0000, "/"},
        {0xFFFF, "/"},
    };
    // Codes outside the table, including 0x0503 between known ones, map to "/".
    for (const auto& [code, text] : cases)
        EXPECT_EQ(rdm::ProductCategoryText(code), text) << code;
}

} // namespace
