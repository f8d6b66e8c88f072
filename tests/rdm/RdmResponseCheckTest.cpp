// The checks a received ArtRdm or ArtTodData passes before anything in it is decoded: one good
// datagram, and a table of single faults written byte by byte.

#include "rdm/RdmResponseCheck.h"
#include "rdm/ArtTod.h"
#include "rdm/ControllerUid.h"
#include "rdm/RdmFrame.h"
#include "rdm/TodDataCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using rdm::ResponseFault;

constexpr std::uint64_t kResponder = 0x7FF000010002;

void PushUid(Bytes& d, std::uint64_t uid) {
    for (int shift = 40; shift >= 0; shift -= 8)
        d.push_back(static_cast<std::uint8_t>(uid >> shift));
}

// ArtRdm with a response written field by field from E1.20 (offsets from the datagram start).
Bytes Response(std::uint8_t commandClass, std::uint16_t pid, const Bytes& data,
               std::uint8_t type = 0x00, std::uint8_t transaction = 7) {
    Bytes d = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x83, 0, 14};
    d.resize(24, 0);
    d[12] = 1;                                                // RdmVer
    d.push_back(0x01);                                        // 24 sub-start code
    d.push_back(static_cast<std::uint8_t>(24 + data.size())); // 25 message length
    PushUid(d, rdm::ControllerUid());                         // 26 destination: the controller
    PushUid(d, kResponder);                                   // 32 source
    d.push_back(transaction);                                 // 38
    d.push_back(type);                                        // 39 response type
    d.push_back(0);                                           // 40 message count
    d.push_back(0);                                           // 41 sub-device
    d.push_back(0);
    d.push_back(commandClass);                        // 43
    d.push_back(static_cast<std::uint8_t>(pid >> 8)); // 44
    d.push_back(static_cast<std::uint8_t>(pid));
    d.push_back(static_cast<std::uint8_t>(data.size())); // 46 PDL
    d.insert(d.end(), data.begin(), data.end());         // 47
    std::uint16_t sum = 0xCC;                            // the start code counts, unsent
    for (std::size_t i = 24; i < d.size(); ++i)
        sum = static_cast<std::uint16_t>(sum + d[i]);
    d.push_back(static_cast<std::uint8_t>(sum >> 8));
    d.push_back(static_cast<std::uint8_t>(sum));
    return d;
}

void Resum(Bytes& d) {
    const std::size_t end = 24 + d[25] - 1;
    std::uint16_t sum = 0xCC;
    for (std::size_t i = 24; i < end; ++i)
        sum = static_cast<std::uint16_t>(sum + d[i]);
    d[end] = static_cast<std::uint8_t>(sum >> 8);
    d[end + 1] = static_cast<std::uint8_t>(sum);
}

const Bytes kDeviceInfo19(19, 0);

TEST(RdmResponseCheck, EachFaultOfTheFrameIsNamedBeforeDecoding) {
    const Bytes good = Response(0x21, 0x0060, kDeviceInfo19);
    ASSERT_EQ(rdm::CheckRdmResponse(good), ResponseFault::None);
    // A response as long as the RDM message, or with the 304-byte padding of a request.
    Bytes padded = good;
    padded.resize(304, 0);
    EXPECT_EQ(rdm::CheckRdmResponse(padded), ResponseFault::None);

    struct Case {
        const char* name;
        std::function<Bytes()> make;
        ResponseFault fault;
    } cases[] = {
        {"ends before the PDL", [&] { return Bytes(good.begin(), good.begin() + 46); },
         ResponseFault::ShortDatagram},
        {"RdmVer 0 (draft RDM)",
         [&] {
             Bytes d = good;
             d[12] = 0;
             return d;
         },
         ResponseFault::RdmVer},
        {"sub-start 0x00",
         [&] {
             Bytes d = good;
             d[24] = 0x00;
             Resum(d);
             return d;
         },
         ResponseFault::SubStartCode},
        {"sub-start 0xCC",
         [&] {
             Bytes d = good;
             d[24] = 0xCC;
             Resum(d);
             return d;
         },
         ResponseFault::SubStartCode},
        {"message length 5",
         [&] {
             Bytes d = good;
             d[25] = 5;
             return d;
         },
         ResponseFault::MessageLengthTooSmall},
        {"message length 255",
         [&] {
             Bytes d = good;
             d[25] = 255;
             return d;
         },
         ResponseFault::MessagePastDatagram},
        {"checksum cut off", [&] { return Bytes(good.begin(), good.end() - 1); },
         ResponseFault::MessagePastDatagram},
        {"PDL past the message length",
         [&] {
             Bytes d = good;
             d[46] = 20;
             Resum(d);
             return d;
         },
         ResponseFault::PdlMismatch},
        {"PDL past the datagram",
         [] {
             const Bytes whole = Response(0x21, 0x0082, {'L', 'o', 'n', 'g', 'e', 'r'});
             return Bytes(whole.begin(), whole.end() - 5);
         },
         ResponseFault::MessagePastDatagram},
        {"checksum off by one",
         [&] {
             Bytes d = good;
             ++d.back();
             return d;
         },
         ResponseFault::Checksum},
        {"a GET request", [] { return Response(0x20, 0x0060, {}); }, ResponseFault::NotAResponse},
        {"response type 4", [] { return Response(0x21, 0x0060, kDeviceInfo19, 4); },
         ResponseFault::ResponseType},
        {"NACK with one byte", [] { return Response(0x31, 0x00F0, {6}, 2); },
         ResponseFault::ReasonLength},
        {"ACK_TIMER with no data", [] { return Response(0x21, 0x0060, {}, 1); },
         ResponseFault::ReasonLength},
        {"DEVICE_INFO cut to 16", [] { return Response(0x21, 0x0060, Bytes(16, 0)); },
         ResponseFault::DeviceInfoLength},
        {"DEVICE_INFO of 20", [] { return Response(0x21, 0x0060, Bytes(20, 0)); },
         ResponseFault::DeviceInfoLength},
        {"label of 33", [] { return Response(0x21, 0x0081, Bytes(33, 'x')); },
         ResponseFault::LabelTooLong},
        {"personality description of 2",
         [] {
             return Response(0x21, 0x00E1, {1, 0});
         },
         ResponseFault::PersonalityDescriptionLength},
        {"personality description of 36", [] { return Response(0x21, 0x00E1, Bytes(36, 1)); },
         ResponseFault::PersonalityDescriptionLength},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rdm::CheckRdmResponse(c.make()), c.fault) << c.name;

    // Edges that are sound.
    EXPECT_EQ(rdm::CheckRdmResponse(Response(0x21, 0x0081, Bytes(32, 'x'))), ResponseFault::None);
    EXPECT_EQ(rdm::CheckRdmResponse(Response(0x21, 0x00E1, Bytes(35, 1))), ResponseFault::None);
    EXPECT_EQ(rdm::CheckRdmResponse(Response(0x31, 0x00F0, {0, 6}, 2)), ResponseFault::None);
    EXPECT_EQ(rdm::CheckRdmResponse(Response(0x21, 0x0060, {0, 15}, 1)), ResponseFault::None);
}

TEST(RdmResponseCheck, AnAnswerIsTakenOnceFromTheUidAskedForTheParameterAsked) {
    using Clock = rdm::RdmRequestLog::Clock;
    const Clock::time_point t0{};
    std::array<std::uint8_t, rdm::kArtRdmLength> request{};
    rdm::BeginRdmFrame(request, kResponder, 1, 7);
    rdm::WriteRdmCommand(request, 0x20, 0x0060, {});
    rdm::FinishRdmFrame(request);
    rdm::RdmRequestLog log;
    log.Sent(request, t0);

    const Bytes good = Response(0x21, 0x0060, kDeviceInfo19);
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        ResponseFault fault;
    } cases[] = {
        {"another controller",
         [&] {
             Bytes d = good;
             d[31] = 2;
             Resum(d);
             return d;
         },
         ResponseFault::WrongDestination},
        {"transaction not sent", [] { return Response(0x21, 0x0060, kDeviceInfo19, 0, 8); },
         ResponseFault::NotAsked},
        {"another responder",
         [&] {
             Bytes d = good;
             d[37] = 3;
             Resum(d);
             return d;
         },
         ResponseFault::WrongSource},
        {"another PID", [] { return Response(0x21, 0x0082, {}); }, ResponseFault::WrongParameter},
        {"SET answer to a GET", [] { return Response(0x31, 0x0060, {}); },
         ResponseFault::WrongParameter},
    };
    for (const Case& c : cases)
        EXPECT_EQ(log.Match(c.make(), t0), c.fault) << c.name;

    rdm::RdmRequestLog::Request asked;
    EXPECT_EQ(log.Match(good, t0 + std::chrono::milliseconds(100), &asked), ResponseFault::None);
    EXPECT_EQ(asked.uid, kResponder);
    EXPECT_EQ(log.Match(good, t0), ResponseFault::NotAsked) << "a second copy is stale";

    log.Sent(request, t0);
    EXPECT_EQ(log.Match(good, t0 + rdm::RdmRequestLog::kAnswerTime + std::chrono::milliseconds(1)),
              ResponseFault::NotAsked)
        << "an answer after the answer time is stale";
}

TEST(RdmResponseCheck, NackReasonsAndAckTimerInWords) {
    struct Case {
        std::uint16_t reason;
        const char* text;
    } cases[] = {
        {0x0000, "unknown PID"},
        {0x0001, "format error"},
        {0x0002, "hardware fault"},
        {0x0003, "proxy reject"},
        {0x0004, "write protect"},
        {0x0005, "unsupported command class"},
        {0x0006, "data out of range"},
        {0x0007, "buffer full"},
        {0x0008, "packet size unsupported"},
        {0x0009, "sub-device out of range"},
        {0x000A, "proxy buffer full"},
        {0x000B, "reason 0x000B"},
        {0x8001, "reason 0x8001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rdm::NackReasonText(c.reason), c.text);

    EXPECT_EQ(rdm::NackLine(Response(0x31, 0x00F0, {0x00, 0x06}, 2)),
              "NACK from 7FF0:00010002 SET DMX_START_ADDRESS: data out of range");
    EXPECT_EQ(rdm::NackLine(Response(0x21, 0x1234, {0x00, 0x00}, 2)),
              "NACK from 7FF0:00010002 GET PID 0x1234: unknown PID");
    EXPECT_EQ(rdm::AckTimerLine(Response(0x21, 0x0060, {0x00, 0x0F}, 1)),
              "ACK_TIMER from 7FF0:00010002 GET DEVICE_INFO: answer in 1.5 s");
}

Bytes TodData(std::uint8_t count, const std::vector<std::uint64_t>& uids) {
    Bytes d = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x81, 0, 14};
    d.resize(28, 0);
    d[12] = 1;
    d[13] = 1;
    d[27] = count;
    for (std::uint64_t uid : uids)
        PushUid(d, uid);
    return d;
}

TEST(TodDataCheck, OnlyWholeTablesOfResponderUidsAreTaken) {
    std::vector<std::uint64_t> many;
    for (std::uint64_t i = 1; i <= 255; ++i)
        many.push_back(0x7FF000000000 | i);
    const std::vector<std::uint64_t> first200(many.begin(), many.begin() + 200);
    Bytes cut = TodData(2, {0x111111111111, 0x222222222222});
    cut.pop_back();
    struct Case {
        const char* name;
        Bytes datagram;
        rdm::TodFault fault;
    } cases[] = {
        {"two UIDs", TodData(2, {0x111111111111, 0x222222222222}), rdm::TodFault::None},
        {"empty table", TodData(0, {}), rdm::TodFault::None},
        {"200 UIDs", TodData(200, first200), rdm::TodFault::None},
        {"no UidCount", Bytes(27, 0), rdm::TodFault::ShortDatagram},
        {"UidCount 200 with 2", TodData(200, {0x1, 0x2}), rdm::TodFault::UidsPastDatagram},
        {"UidCount 3 with 2", TodData(3, {0x1, 0x2}), rdm::TodFault::UidsPastDatagram},
        {"cut mid-list", cut, rdm::TodFault::UidsPastDatagram},
        {"UidCount 255 in 1558 bytes", TodData(255, many), rdm::TodFault::TooManyUids},
        {"zero UID", TodData(2, {0x1, 0x0}), rdm::TodFault::NotAResponderUid},
        {"all devices", TodData(1, {0xFFFFFFFFFFFF}), rdm::TodFault::NotAResponderUid},
        {"all of one maker", TodData(1, {0x7FF0FFFFFFFF}), rdm::TodFault::NotAResponderUid},
    };
    Bytes draft = TodData(1, {0x111111111111});
    draft[12] = 0;
    EXPECT_EQ(rdm::CheckTodData(draft), rdm::TodFault::RdmVer) << "RdmVer 0: draft RDM";
    EXPECT_EQ(TodData(255, many).size(), 1558u);
    for (const Case& c : cases)
        EXPECT_EQ(rdm::CheckTodData(c.datagram), c.fault) << c.name;
    EXPECT_TRUE(rdm::IsResponderUid(0x7FF0FFFFFFFE));
    EXPECT_TRUE(rdm::IsResponderUid(0xFFFF00000001));
}

} // namespace
