// What the RDM page does with a datagram that fails a check: the responder table and every box
// of the page compare equal before and after, and one log line names the cause. Beside each
// table a well-formed control that does take effect. Every datagram comes over loopback from a
// node's address, through the window's socket and receive ring, and the responses answer
// requests the window really sent.

#include "RdmWindowFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QUdpSocket>

#include <functional>
#include <tuple>

namespace rdmtest {
namespace {

// Manufacturer 0x7FF0; the log writes kA as 7FF0:00010001.
constexpr std::uint64_t kA = 0x7FF000010001;
constexpr std::uint64_t kB = 0x7FF000010002;

// Everything of the page a datagram could change.
struct PageState {
    // UID, port address, footprint, start address and NoStartAddress of each row, in table order.
    std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint16_t, std::uint16_t, bool>> rows;
    QStringList entries, personalities, boxes;
    // DEVICE_INFO sweep counters, which a response can move even when nothing on the page changes.
    std::int32_t sweepRounds = 0;
    std::uint8_t replyReceived = 0;
    // A defaulted comparison, so a whole page compares in one expectation.
    bool operator==(const PageState&) const = default;
};

class Reject : public RdmWindow {
protected:
    void SetUp() override {
        RdmWindow::SetUp();
        ASSERT_TRUE(node.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
        ASSERT_TRUE(lister.bind(QHostAddress::LocalHost, 0));
        // Wraps the window's receiver to count each datagram handled, which Arrive waits on.
        form->endpoint()->SetReceiver(
            [this](std::span<const std::uint8_t> datagram, const QString& from) {
                ++delivered;
                form->NMUDP1DataReceived(datagram, from);
            });
        // The responders' node answers on loopback, where the window sends its requests.
        Arrive(lister, TodData(1, 1, {kA, kB}));
        // With kA and kB listed as rows 0 and 1, the sweep counters and the log are reset so each
        // test starts from zero.
        form->rdm().sweeps.DeviceInfoSweep.rounds = 0;
        form->rdm().sweeps.DeviceInfoSweep.replyReceived = 0;
        form->Message->clear();
    }

    // Sends the datagram to the window's port and waits until the window has handled it.
    void Arrive(QUdpSocket& from, const Bytes& datagram) {
        const int before = delivered;
        // writeDatagram returns the bytes sent; a failing ASSERT here ends only this helper.
        ASSERT_EQ(from.writeDatagram(reinterpret_cast<const char*>(datagram.data()),
                                     static_cast<qint64>(datagram.size()), QHostAddress::LocalHost,
                                     form->endpoint()->LocalPort()),
                  static_cast<qint64>(datagram.size()));
        // Waits up to 5 s for the receiver to count one more datagram.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered > before; }, 5000));
    }
    void Arrive(const Bytes& datagram) { Arrive(node, datagram); }

    QUdpSocket node, lister; // 127.0.0.9, a node; 127.0.0.1, the responders' node
    int delivered = 0;

    // The table is read up to count, not over all its rows.
    PageState Snapshot() const {
        PageState s;
        const rdm::UidTable& t = form->rdm().RdmUidList;
        for (std::size_t i = 0; i < t.count; ++i)
            s.rows.emplace_back(t.rows[i].Uid, t.rows[i].PortAddress, t.rows[i].Footprint,
                                t.rows[i].StartAddress, t.rows[i].NoStartAddress);
        s.entries = Entries();
        for (int i = 0; i < form->ComboBox_personality->count(); ++i)
            s.personalities << form->ComboBox_personality->itemText(i);
        for (QLineEdit* box : {form->Edit_DeviceName, form->Edit_Model, form->Edit_Manu,
                               form->Edit_Category, form->Edit_footprint, form->Edit_address})
            s.boxes << box->text();
        s.sweepRounds = form->rdm().sweeps.DeviceInfoSweep.rounds;
        s.replyReceived = form->rdm().sweeps.DeviceInfoSweep.replyReceived;
        return s;
    }

    // The transaction number of the request the tool sends now to row `row`.
    std::uint8_t Ask(int row, const std::function<void(int row)>& send) {
        form->ComboBox_UID->setCurrentIndex(row); // the page shows the responder asked
        send(row);
        // The transaction number lets a case answer exactly this request, or a stale one.
        const std::vector<Request> r = SentRequests(1);
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? 0 : r[0].transaction;
    }

    struct Case {
        const char* name;
        Bytes datagram;
        const char* cause; // nullptr: a control case, which changes the page
    };

    // Runs the cases in order; a cause is logged the first time it comes (later datagrams of
    // the same cause are counted, not logged: the log is rate-limited).
    void Run(const std::vector<Case>& cases) {
        QSet<QString> logged;
        for (const Case& c : cases) {
            const PageState before = Snapshot();
            const int lines = Log().size();
            Arrive(c.datagram);
            if (c.cause) {
                EXPECT_EQ(Snapshot(), before) << c.name;
                const QString line =
                    QStringLiteral("Ignored datagram from 127.0.0.9: ") + QLatin1String(c.cause);
                // A cause already logged adds no line.
                const int expected = logged.contains(line) ? 0 : 1;
                logged.insert(line);
                ASSERT_EQ(Log().size(), lines + expected) << c.name;
                if (expected == 1) {
                    // The new line must name this cause.
                    EXPECT_EQ(Log().last(), line) << c.name;
                }
            } else {
                // A control must change something in the snapshot.
                EXPECT_NE(Snapshot(), before) << c.name << " (control) took no effect";
            }
        }
    }
};

TEST_F(Reject, MalformedTablesOfDevicesChangeNothing) {
    std::vector<std::uint64_t> many;
    for (std::uint64_t i = 1; i <= 255; ++i)
        many.push_back(0x7FF000020000 | i);
    Bytes claims200 = TodData(1, 1, {0x7FF000030001, 0x7FF000030002});
    // Byte 27 is the UidCount in these cases: 200 is claimed with two UIDs listed.
    claims200[27] = 200;
    Bytes claims3 = TodData(1, 1, {0x7FF000030001, 0x7FF000030002});
    claims3[27] = 3;
    Bytes cut = TodData(1, 1, {0x7FF000030001, 0x7FF000030002});
    // Drops the last 3 bytes of the second UID.
    cut.resize(cut.size() - 3);
    // Ends just before the UidCount byte.
    const Bytes short27 = Bytes(cut.begin(), cut.begin() + 27);
    // 255 UIDs fit in the datagram but pass the limit of 200; the last cases list zero, all-ones
    // for every device and 0x7FF0FFFFFFFF for every device of one maker.
    Run({
        {"UidCount 200 with 2", claims200, "ArtTodData UidCount reaches past the datagram"},
        {"UidCount 3 with 2", claims3, "ArtTodData UidCount reaches past the datagram"},
        {"cut mid-list", cut, "ArtTodData UidCount reaches past the datagram"},
        {"no UidCount", short27, "ArtTodData too short for its UID count"},
        {"UidCount 255 in 1558 bytes", TodData(1, 1, many), "ArtTodData UidCount above 200"},
        {"zero UID", TodData(1, 1, {0x7FF000030001, 0}),
         "ArtTodData lists a zero or broadcast UID"},
        {"all devices", TodData(1, 1, {0xFFFFFFFFFFFF}),
         "ArtTodData lists a zero or broadcast UID"},
        {"all of one maker", TodData(1, 1, {0x7FF0FFFFFFFF}),
         "ArtTodData lists a zero or broadcast UID"},
        {"control: two new UIDs", TodData(1, 1, {0x7FF000030001, 0x7FF000030002}), nullptr},
    });
    // kA, kB and the control's two new UIDs make four rows.
    EXPECT_EQ(form->rdm().RdmUidList.count, 4u);
}

TEST_F(Reject, CorruptedResponsesChangeNothing) {
    const std::uint8_t t = Ask(0, [&](int r) { rdm().RdmGetDeviceInfo(r); });
    const Bytes good = Response(kA, 0x21, 0x0060, DeviceInfo(0x0102, 16, 1, 2, 300), 0, t);
    // Recomputes the checksum after a byte changes, so only the intended check fails. The RDM
    // message starts at byte 24 with the sub-start code and byte 25 holds its length, which counts
    // the start code 0xCC the datagram omits; so the sum starts at 0xCC and the checksum sits at
    // 24 + length - 1: a length of 43 puts it at bytes 66 and 67.
    auto resum = [](Bytes d) {
        std::uint16_t sum = 0xCC;
        const std::size_t end = 24 + d[25] - 1;
        for (std::size_t i = 24; i < end; ++i)
            sum = static_cast<std::uint16_t>(sum + d[i]);
        d[end] = static_cast<std::uint8_t>(sum >> 8);
        d[end + 1] = static_cast<std::uint8_t>(sum);
        return d;
    };
    auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes d = good;
        d[at] = value;
        return resum(d);
    };
    Bytes badSum = good;
    // Flips the lowest bit of the checksum's last byte.
    badSum.back() ^= 0x01;
    Bytes pdlPastDatagram = good;
    // Cutting 6 bytes leaves the message length reaching past the datagram.
    pdlPastDatagram.resize(pdlPastDatagram.size() - 6);
    // A well-formed answer with only 16 bytes of DEVICE_INFO data.
    Bytes deviceInfoCut = Response(kA, 0x21, 0x0060, Bytes(16, 0), 0, t);
    // Offset 31 is the last byte of the destination UID (26 to 31) and 46 the parameter data
    // length; the stale case answers with t - 1.
    Run({
        {"bad checksum", badSum, "RDM checksum wrong"},
        {"wrong destination", with(31, 0x02), "RDM response for another controller"},
        {"wrong source (the other listed responder)",
         Response(kB, 0x21, 0x0060, DeviceInfo(0x0102, 16, 1, 2, 300), 0, t),
         "RDM response from another UID than the one asked"},
        {"stale transaction",
         Response(kA, 0x21, 0x0060, DeviceInfo(0x0102, 16, 1, 2, 300), 0,
                  static_cast<std::uint8_t>(t - 1)),
         "RDM response to no open request (stale transaction number)"},
        {"PDL past the datagram", pdlPastDatagram, "RDM message length reaches past the datagram"},
        {"message length 5", with(25, 5), "RDM message length below 24"},
        {"message length 255",
         [&] {
             Bytes d = good;
             // Message length 255 is set without recomputing the checksum.
             d[25] = 255;
             return d;
         }(),
         "RDM message length reaches past the datagram"},
        {"sub-start code 0x00", with(24, 0x00), "RDM sub-start code is not 0x01"},
        {"sub-start code 0xCC", with(24, 0xCC), "RDM sub-start code is not 0x01"},
        {"PDL past the message length", with(46, 20),
         "RDM parameter data length does not match the message length"},
        {"DEVICE_INFO cut to 16 bytes", deviceInfoCut, "RDM DEVICE_INFO data is not 19 bytes"},
        {"another parameter", Response(kA, 0x21, 0x0082, {'x'}, 0, t),
         "RDM response for another parameter than the one asked"},
        {"control: the answer asked for", good, nullptr},
        {"the same answer again", good,
         "RDM response to no open request (stale transaction number)"},
    });
    // Only the control took effect: the box shows its start address 300.
    EXPECT_EQ(form->Edit_address->text(), QStringLiteral("300"));

    // A label longer than 32 bytes, and a responder that is not listed.
    const std::uint8_t l = Ask(1, [&](int r) { rdm().RdmGetDeviceLabel(r); });
    // Asks kB, row 1, for its label; 32 bytes pass, 33 do not.
    Run({
        {"label of 33 bytes", Response(kB, 0x21, 0x0082, Bytes(33, 'x'), 0, l),
         "RDM label longer than 32 bytes"},
        {"control: label of 32 bytes", Response(kB, 0x21, 0x0082, Bytes(32, 'x'), 0, l), nullptr},
    });
    rdm().ClearUidList();
    List({kA});
    const std::uint8_t u = Ask(0, [&](int r) { rdm().RdmGetDeviceLabel(r); });
    // Row 0 now holds kB, so an answer from kA matches no listed UID.
    form->rdm().RdmUidList.rows[0].Uid = kB; // the row now holds another responder
    Run({{"UID not in the table", Response(kA, 0x21, 0x0082, {'y'}, 0, u),
          "RDM response from a UID not in the responder list"}});
}

TEST_F(Reject, NackReasonsAreLoggedInWordsAndAckTimerWithItsDelay) {
    // reason is the NACK reason code, line the log line expected for it.
    struct Case {
        std::uint16_t reason;
        const char* line;
    } cases[] = {
        {0x0000, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: unknown PID"},
        {0x0001, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: format error"},
        {0x0002, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: hardware fault"},
        {0x0003, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: proxy reject"},
        {0x0004, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: write protect"},
        {0x0005, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: unsupported command class"},
        {0x0006, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: data out of range"},
        {0x0007, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: buffer full"},
        {0x0008, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: packet size unsupported"},
        {0x0009, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: sub-device out of range"},
        {0x000A, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: proxy buffer full"},
        {0x0123, "NACK from 7FF0:00010001 SET DMX_START_ADDRESS: reason 0x0123"},
    };
    for (const Case& c : cases) {
        // Each case asks anew, so the response answers an open request.
        const std::uint8_t t = Ask(0, [&](int r) { rdm().RdmSetStartAddress(r, 300); });
        form->Message->clear();
        // 0x31 is SET_COMMAND_RESPONSE and response type 2 a NACK, with the reason big-endian in
        // two bytes.
        Arrive(Response(
            kA, 0x31, 0x00F0,
            {static_cast<std::uint8_t>(c.reason >> 8), static_cast<std::uint8_t>(c.reason)}, 2, t));
        // Known reasons show in words, others in hex such as 0x0123, each followed by the receive
        // line.
        EXPECT_EQ(Log(), (QStringList{QString::fromLatin1(c.line),
                                      QStringLiteral("Receive from IP127.0.0.9 "
                                                     "RDM_SET_COMMAND_RESPONSE PID:0x00F0")}));
    }

    const PageState before = Snapshot();
    const std::uint8_t t = Ask(0, [&](int r) { rdm().RdmGetDeviceInfo(r); });
    form->Message->clear();
    // Delay 0x0019 is 25 tenths, logged as 2.5 s.
    Arrive(Response(kA, 0x21, 0x0060, {0x00, 0x19}, 1, t));
    EXPECT_EQ(Log().first(),
              QStringLiteral("ACK_TIMER from 7FF0:00010001 GET DEVICE_INFO: answer in 2.5 s"));
    PageState after = Snapshot();
    // Only the sweep's reply counter may change; the rest of the page stays as it was.
    after.replyReceived = before.replyReceived; // an answer all the same, for the sweep
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace rdmtest
