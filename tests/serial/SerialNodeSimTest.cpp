// The simulator's serial node on its own: it is the far end for the tool's end-to-end tests,
// so its reading of the wire is checked here first.

#include "sim/SerialNode.h"

#include "serial/NodeConfigFrame.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using sim::SerialNodeProtocol;

namespace {

std::vector<std::uint8_t> Request(serial::SerialRequestKind kind) {
    serial::NodeConfigRequest request;
    request.ip = {192, 168, 1, 20};
    request.mask = {255, 255, 255, 0};
    request.gateway = {192, 168, 1, 1};
    request.universe = 513;
    request.ipMode = 1;
    std::vector<std::uint8_t> frame(serial::kFrameSize);
    serial::BuildNodeConfigFrame(frame, kind, request);
    return frame;
}

std::vector<std::uint8_t> FeedBytewise(SerialNodeProtocol& node,
                                       const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t b : bytes) {
        const auto answer = node.Feed({&b, 1});
        out.insert(out.end(), answer.begin(), answer.end());
    }
    return out;
}

// The node's transfer as the tool makes it: scrambled image, plain CRC LSB first, header,
// blocks of 256 with fill.
std::vector<std::uint8_t> Transfer(const std::vector<std::uint8_t>& plain) {
    std::vector<std::uint8_t> body = plain;
    const std::uint32_t crc = SerialNodeProtocol::ImageCrc(plain);
    SerialNodeProtocol::Unscramble(body); // scrambling is its own inverse
    for (int i = 0; i < 4; ++i)
        body.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    body.resize((body.size() + 255) / 256 * 256, 0xEE);
    const auto n = static_cast<std::uint32_t>(plain.size());
    std::vector<std::uint8_t> bytes{
        0x3A, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
        static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    bytes.push_back(
        static_cast<std::uint8_t>(bytes[0] + bytes[1] + bytes[2] + bytes[3] + bytes[4]));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

const std::string kMarker = "TALVEN-MARK7 RUNNER-ON Q3";

} // namespace

TEST(SerialNodeSim, CrcOfAbcd) {
    const std::vector<std::uint8_t> abcd{0x61, 0x62, 0x63, 0x64};
    EXPECT_EQ(SerialNodeProtocol::ImageCrc(abcd), 0xA62F1C36u);
    EXPECT_EQ(SerialNodeProtocol::ImageCrc({}), 0xFFFFFFFFu);
}

TEST(SerialNodeSim, AnswersConfigRequests) {
    SerialNodeProtocol node;
    // The break byte and noise in front, the frame split byte by byte.
    std::vector<std::uint8_t> stream{0x80, 0x00, 0x13};
    const auto get = Request(serial::SerialRequestKind::ReadConfig);
    stream.insert(stream.end(), get.begin(), get.end());
    const std::vector<std::uint8_t> answer = FeedBytewise(node, stream);
    ASSERT_EQ(answer.size(), 1 + serial::kFrameSize);
    EXPECT_EQ(answer[0], 0x00);
    EXPECT_EQ(answer[1 + serial::kFrameCommandClass], serial::kGetCommandResponse);
    EXPECT_EQ(
        std::vector<std::uint8_t>(answer.begin() + 1 + serial::kFrameData,
                                  answer.begin() + 1 + serial::kFrameData + serial::kDataSize),
        (std::vector<std::uint8_t>{2, 0, 0, 10, 255, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 5}));
    EXPECT_EQ(serial::ClassifyAnswer(answer), serial::AnswerKind::Response);

    const auto set = node.Feed(Request(serial::SerialRequestKind::WriteConfig));
    ASSERT_EQ(set.size(), 1 + serial::kFrameSize);
    EXPECT_EQ(set[1 + serial::kFrameCommandClass], serial::kSetCommandResponse);
    EXPECT_EQ(node.settings.ip, (std::array<std::uint8_t, 4>{192, 168, 1, 20}));
    EXPECT_EQ(node.settings.universe, 513);
    EXPECT_EQ(node.settings.ipMode, 1);

    node.Feed(Request(serial::SerialRequestKind::FactoryReset));
    EXPECT_EQ(node.settings.ip, node.factory.ip);
    EXPECT_EQ(node.settings.universe, 0);

    std::vector<std::uint8_t> corrupt = Request(serial::SerialRequestKind::WriteConfig);
    corrupt[30] ^= 1;
    EXPECT_TRUE(node.Feed(corrupt).empty());
    EXPECT_EQ(node.settings.ip, node.factory.ip);
    EXPECT_EQ(node.framesAnswered, 3);
}

TEST(SerialNodeSim, LoaderTakesAnImage) {
    std::vector<std::uint8_t> plain(1000);
    std::iota(plain.begin(), plain.end(), std::uint8_t{7});
    struct Case {
        const char* what;
        std::size_t corruptAt; // 0: none
        bool matches;
    };
    for (const Case& c : {Case{"intact", 0, true}, Case{"one byte changed", 500, false}}) {
        SCOPED_TRACE(c.what);
        SerialNodeProtocol node;
        std::vector<std::uint8_t> stream;
        for (int i = 0; i < 3; ++i)
            stream.insert(stream.end(), kMarker.begin(), kMarker.end());
        stream.insert(stream.end(), {0x3A, 0, 0, 0, 8, 0x00}); // wrong sum: ignored
        std::vector<std::uint8_t> transfer = Transfer(plain);
        if (c.corruptAt)
            transfer[6 + c.corruptAt] ^= 0x40;
        stream.insert(stream.end(), transfer.begin(), transfer.end());
        // Uneven chunks so markers and header straddle reads.
        for (std::size_t at = 0; at < stream.size(); at += 37)
            EXPECT_TRUE(
                node.Feed({stream.data() + at, std::min<std::size_t>(37, stream.size() - at)})
                    .empty());
        EXPECT_EQ(node.loader.markersSeen, 3);
        EXPECT_EQ(node.loader.badHeaders, 1);
        EXPECT_EQ(node.loader.length, 1000u);
        ASSERT_TRUE(node.loader.complete);
        EXPECT_EQ(node.loader.crcMatches, c.matches);
        if (c.matches) {
            EXPECT_EQ(node.loader.image, plain);
        }
    }
}
