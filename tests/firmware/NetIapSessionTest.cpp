// NetIapSession step by step: what each step sends, logs and shows.

#include "firmware/NetIapSession.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using namespace firmware;
using Bytes = std::vector<std::uint8_t>;

namespace {

// One call to Io::Send as the fake recorded it: whether it went out as a start marker or as image
// data, and its own copy of the bytes.
struct Sent {
    bool marker;
    Bytes payload;
};

// Test double for the session's Io. It records every successful send, progress value and log line
// in call order, and answers MarkerText with whatever markerText holds.
struct FakeIo : NetIapSession::Io {
    std::vector<Sent> sent;
    std::vector<std::string> log;
    std::vector<int> progress;
    std::string markerText;
    // Counts sends, not steps: with failFrom 2 the first two sends succeed and each later one
    // returns false unrecorded, so sent.size() never exceeds failFrom.
    std::size_t failFrom = SIZE_MAX; // sends from this one on fail

    bool Send(bool marker, std::span<const std::uint8_t> payload) override {
        if (sent.size() >= failFrom)
            return false;
        sent.push_back({marker, Bytes(payload.begin(), payload.end())});
        return true;
    }
    void Progress(int percent) override { progress.push_back(percent); }
    void Log(std::string_view line) override { log.emplace_back(line); }
    std::string MarkerText() override { return markerText; }
};

// Byte copy of the string, with no terminating zero, for comparing payloads.
Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

} // namespace

TEST(IapHeader, SumOfTheFirstFiveBytes) {
    // The sixth byte is the low byte of the sum of the mark and the four big-endian length bytes:
    // 0xA0 + 0x03 + 0xE8 = 0x18B gives 0x8B, and with the 0x3A mark 0x125 gives 0x25.
    EXPECT_EQ(IapHeader(kNetHeaderMark, 1000),
              (std::array<std::uint8_t, 6>{0xA0, 0x00, 0x00, 0x03, 0xE8, 0x8B}));
    EXPECT_EQ(IapHeader(kSerialHeaderMark, 1000),
              (std::array<std::uint8_t, 6>{0x3A, 0x00, 0x00, 0x03, 0xE8, 0x25}));
    EXPECT_EQ(IapHeader(kNetHeaderMark, 0x01020304),
              (std::array<std::uint8_t, 6>{0xA0, 0x01, 0x02, 0x03, 0x04, 0xAA}));
}

TEST(NetIapSession, IdleUntilRestartedThenTwentyTwoMarkers) {
    FirmwareImage image;
    NetIapSession session;
    FakeIo io;
    for (int step = 0; step < 30; ++step)
        session.Step(image, io);
    EXPECT_TRUE(io.sent.empty()) << "a marker restarts every node on the subnet";

    // Restart logs one line and arms the session in StartMarker with its count at zero.
    session.Restart(io);
    EXPECT_EQ(io.log, (std::vector<std::string>{"复位灯具"}));
    EXPECT_EQ(session.state, NetIapSession::StartMarker);
    EXPECT_EQ(session.markerCount, 0u);
    for (int step = 0; step < 30; ++step)
        session.Step(image, io);
    // Thirty steps give only 22 sends, so the session stops itself after the 22nd marker.
    ASSERT_EQ(io.sent.size(), 22u);
    for (const Sent& s : io.sent) {
        EXPECT_TRUE(s.marker);
        EXPECT_EQ(s.payload, Text("TALVEN-MARK7 LOADER-ON Q3"));
    }
    EXPECT_EQ(session.state, NetIapSession::Stopped);
}

TEST(NetIapSession, ImageOf1000BytesInFiveStepsFromHeaderToCompletion) {
    FirmwareImage image;
    auto& slot = image[kNetworkSlot];
    std::iota(slot.data.begin(), slot.data.begin() + 1024, std::uint8_t{0}); // 1000.. is fill
    slot.length = 1000;
    NetIapSession session;
    FakeIo io;
    // Start takes whether a file is open and the image length; its output is dropped so that the
    // indices below count from the first step.
    ASSERT_TRUE(session.Start(true, slot.length, io));
    EXPECT_EQ(io.log, (std::vector<std::string>{"connecting..."}));
    io.sent.clear();
    io.log.clear();

    session.Step(image, io);
    ASSERT_EQ(io.sent.size(), 1u);
    EXPECT_FALSE(io.sent[0].marker);
    // The header carries the image's 1000 bytes; the CRC is not counted in it.
    EXPECT_EQ(io.sent[0].payload, (Bytes{0xA0, 0x00, 0x00, 0x03, 0xE8, 0x8B}));
    // That same step wrote the CRC of the first 1000 bytes, little-endian, into the slot right
    // after the image, over iota bytes 1000..1003.
    const Bytes crc(slot.data.begin() + 1000, slot.data.begin() + 1004);
    EXPECT_EQ(crc[0] | crc[1] << 8 | crc[2] << 16 | static_cast<std::uint32_t>(crc[3]) << 24,
              Crc32WordsBitwise(slot.data.first(1000)));

    session.Step(image, io);
    session.Step(image, io);
    ASSERT_EQ(io.sent.size(), 3u);
    // Each later step sends one whole 512-byte block, and the length is not cut to the image, so
    // the second block runs past the CRC.
    EXPECT_EQ(io.sent[1].payload, Bytes(slot.data.begin(), slot.data.begin() + 512));
    // Second block: image bytes 512..999, the CRC, then 20 bytes of whatever followed.
    EXPECT_EQ(io.sent[2].payload, Bytes(slot.data.begin() + 512, slot.data.begin() + 1024));
    // Progress is measured against the 1000-byte image: 512 * 100 / 1000 = 51.2 shows 51, and the
    // second block, which ends past the image, shows 100.
    EXPECT_EQ(io.progress, (std::vector<int>{51, 100}));

    session.Step(image, io); // nothing left to send
    EXPECT_EQ(io.sent.size(), 3u);
    EXPECT_TRUE(io.log.empty());
    // Completion takes one more step after the step that found nothing left; only then is the line
    // logged and the counters reset.
    session.Step(image, io);
    EXPECT_EQ(io.log, (std::vector<std::string>{"IAP在线升级下载完成"}));
    EXPECT_EQ(session.state, NetIapSession::Stopped);
    EXPECT_EQ(session.busy, 0);
    EXPECT_EQ(session.blockOffset, 0u);
}

TEST(NetIapSession, StartAndRestartRules) {
    NetIapSession session;
    FakeIo io;
    // A closed file and a zero length are refused with different log lines, and neither refusal
    // leaves Stopped.
    EXPECT_FALSE(session.Start(false, 1000, io));
    EXPECT_FALSE(session.Start(true, 0, io));
    EXPECT_EQ(io.log, (std::vector<std::string>{"请您先打开文件", "Fail to Open File!!!"}));
    EXPECT_EQ(session.state, NetIapSession::Stopped);
    EXPECT_EQ(session.busy, 0);

    ASSERT_TRUE(session.Start(true, 8, io));
    io.log.clear();
    EXPECT_FALSE(session.Start(true, 8, io)); // busy: ignored without a message
    // Restart during a transfer is ignored as well: no log line, and the state stays the
    // SendHeader that Start entered.
    session.Restart(io);
    EXPECT_TRUE(io.log.empty());
    EXPECT_EQ(session.state, NetIapSession::SendHeader);
}

TEST(NetIapSession, MarkerTextReplacesTheStartOfTheMarker) {
    const struct {
        std::vector<std::string> texts; // applied in turn
        std::string marker;
    } cases[] = {
        {{""}, "TALVEN-MARK7 LOADER-ON Q3"},
        {{"ABC"}, std::string("ABC\0EN-MARK7 LOADER-ON Q3", 25)},
        {{"0123456789012345678901234"}, "0123456789012345678901234"},
        {{"0123456789012345678901234XYZ"}, "0123456789012345678901234"},
        {{"ABCDEFG", "XY"}, std::string("XY\0DEFG\0ARK7 LOADER-ON Q3", 25)},
    };
    // The marker is 25 bytes. A shorter text is copied over its start and followed by one zero, a
    // longer one is cut to 25, and the empty text changes nothing. Texts stack, which is why each
    // case gets a fresh session: "XY" after "ABCDEFG" keeps that text's zero at byte 7.
    for (const auto& c : cases) {
        NetIapSession session;
        for (const std::string& t : c.texts)
            session.ApplyMarkerText(MarkerBytes(t));
        EXPECT_EQ(std::string(session.IapStartMarker.begin(), session.IapStartMarker.end()),
                  c.marker)
            << c.texts.back();
    }
    // Nine three-byte characters are 27 bytes: the marker takes the first eight whole ones.
    const std::string wide = "标记标记标记标记标";
    // MarkerBytes cuts only between characters: 27 bytes don't fit in 25, so it keeps the eight
    // whole characters, 24 bytes.
    EXPECT_EQ(MarkerBytes(wide), wide.substr(0, 24));
}
