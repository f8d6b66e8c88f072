// RDM requests sent from the RDM page and the decoding of the answers into the page.

#include "RdmWindowFixture.h"

#include "ui/UpDown.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace rdmtest {
namespace {

using Commands = RdmWindow;

TEST_F(Commands, EachCommandSendsExactlyItsMessageToItsTargetAndLogsThreeLines) {
    List({0x12AB000000C5});
    form->Message->clear();
    rdm().RdmGetDeviceInfo(0);
    const std::vector<QByteArray> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 24 + 23 + 2) << "head, message without start code, checksum";
    // Each command logs three lines: the row number with UID and universe, the target IP, then the
    // command name.
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("No.1----->:0x12AB000000C5 Uni:1"),
                                  QStringLiteral("Send To IP:127.0.0.1"),
                                  QStringLiteral("Send Command:->GET:E120_DEVICE_INFO")}));

    // One command per case: the call that sends it, the expected command class (0x20 GET, 0x30
    // SET), PID, parameter data and last log line.
    struct Case {
        std::function<void()> send;
        std::uint8_t commandClass;
        std::uint16_t pid;
        Bytes data;
        QString log;
    } cases[] = {
        {[&] { rdm().RdmGetDeviceLabel(0); },
         0x20,
         0x0082,
         {},
         QStringLiteral("Send Command:->GET:E120_DEVICE_LABEL")},
        {[&] { rdm().RdmGetManufacturerLabel(0); },
         0x20,
         0x0081,
         {},
         QStringLiteral("Send Command:->GET:E120_MANUFACTURER_LABEL")},
        {[&] { rdm().RdmGetModelDescription(0); },
         0x20,
         0x0080,
         {},
         QStringLiteral("Send Command:->GET:E120_DEVICE_MODEL_DESCRIPTION")},
        {[&] { rdm().RdmGetPersonalityDescription(0, 3); },
         0x20,
         0x00E1,
         {3},
         QStringLiteral("Send Command:->GET:E120_Personality_DESCRIPTION")},
        {[&] { rdm().RdmSetStartAddress(0, 300); },
         0x30,
         0x00F0,
         {0x01, 0x2C},
         QStringLiteral("Send Command:->SET:E120_DMX_START_ADDRESS 300")},
        {[&] { rdm().RdmSetStartAddress(0, 600); },
         0x30,
         0x00F0,
         {0x02, 0x00},
         QStringLiteral("Send Command:->SET:E120_DMX_START_ADDRESS 512")},
        {[&] { rdm().RdmSetStartAddress(0, 0); },
         0x30,
         0x00F0,
         {0x00, 0x01},
         QStringLiteral("Send Command:->SET:E120_DMX_START_ADDRESS 1")},
        {[&] { rdm().RdmSetIdentify(0, 1); },
         0x30,
         0x1000,
         {1},
         QStringLiteral("Send Command:->SET:E120_IDENTIFY_DEVICE1")},
        {[&] { rdm().RdmSetPersonality(0, 2); },
         0x30,
         0x00E0,
         {2},
         QStringLiteral("Send Command:->SET:E120_DMX_PERSONALITY")},
        {[&] { rdm().RdmSetDeviceLabel(0, QStringLiteral("NOVAGATE")); },
         0x30,
         0x0082,
         {'N', 'O', 'V', 'A', 'G', 'A', 'T', 'E'},
         QStringLiteral("Send Command:->SET:E120_DEVICE_LABEL")},
    };
    // Each case must send one request to the same UID, its length growing with its data. Start
    // addresses go out as two big-endian bytes clamped to 1..512: 300 is 0x01 0x2C, 600 becomes
    // 512 (0x02 0x00) and 0 becomes 1.
    for (const Case& c : cases) {
        c.send();
        const std::vector<Request> r = SentRequests(1);
        ASSERT_EQ(r.size(), 1u) << c.log.toStdString();
        EXPECT_EQ(r[0].raw.size(), 24 + 23 + c.data.size() + 2) << c.log.toStdString();
        EXPECT_EQ(r[0].destination, 0x12AB000000C5u);
        EXPECT_EQ(r[0].commandClass, c.commandClass);
        EXPECT_EQ(r[0].pid, c.pid);
        EXPECT_EQ(r[0].data, c.data) << c.log.toStdString();
        EXPECT_EQ(Log().last(), c.log);
    }
}

TEST_F(Commands, TransactionNumberWrapsAndARowOutsideTheListSendsNothing) {
    List({0xA1, 0xA2});
    // Starting at 254, four requests carry 254, 255, 0 and 1: the 8-bit number wraps after 255.
    rdm().RdmTransactionNumber = 254;
    for (int i = 0; i < 4; ++i)
        rdm().RdmGetDeviceInfo(1);
    const std::vector<Request> r = SentRequests(4);
    ASSERT_EQ(r.size(), 4u);
    const std::uint8_t expected[] = {254, 255, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].transaction, expected[i]);
        EXPECT_EQ(r[i].destination, 0xA2u);
    }

    // Never a fallback to row 0: that would be another responder.
    form->Message->clear();
    // The list holds two rows, so -1, 2, 511 and 700 all lie outside it; each call sends and logs
    // nothing and leaves the transaction number at 2 (254 + 4, wrapped).
    for (int row : {-1, 2, 511, 700})
        rdm().RdmGetDeviceInfo(row);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(rdm().RdmTransactionNumber, 2);
}

TEST_F(Commands, LabelIsCutToWholeCharactersWithin32Bytes) {
    List({0xA1});
    // 40 characters: the first 32 go.
    rdm().RdmSetDeviceLabel(0, QString(40, QLatin1Char('x')));
    Request r = SentRequests(1).at(0);
    EXPECT_EQ(r.data.size(), 32u);
    // The byte at offset 25 carries 24 plus the data length, here 24 + 32 = 56.
    EXPECT_EQ(static_cast<std::uint8_t>(r.raw[25]), 24 + 32);

    // Eleven Chinese characters are 33 bytes: the last one does not fit and goes whole.
    rdm().RdmSetDeviceLabel(0, QString(11, QChar(0x706F)));
    r = SentRequests(1).at(0);
    // Each such character takes 3 bytes in UTF-8, so ten fit in 30 bytes and the eleventh is
    // dropped instead of being split.
    EXPECT_EQ(r.data.size(), 30u);
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(r.data.data()), 30),
              QString(10, QChar(0x706F)));
}

TEST_F(Commands, AnAnswerFillsItsOwnRowAndThePageOnlyForTheSelectedResponder) {
    List({0xA1, 0xA2});
    // The second responder is the one shown on the page.
    form->ComboBox_UID->setCurrentIndex(1);
    form->Message->clear();
    // A DEVICE_INFO answer (command class 0x21, PID 0x0060) for the shown responder: footprint 16,
    // current personality 2 of 3, start 300.
    ReceiveAnswer(Response(0xA2, 0x21, 0x0060, DeviceInfo(0x0102, 16, 2, 3, 300)));
    const rdm::UidRow& row = rdm().RdmUidList.rows[1];
    EXPECT_EQ(row.Footprint, 16);
    // Start addresses are stored 0-based: reported 300 is kept as 299 and shown again as 300.
    EXPECT_EQ(row.StartAddress, 299);
    EXPECT_TRUE(row.HasStartAddress);
    EXPECT_EQ(form->Edit_footprint->text(), QStringLiteral("16"));
    EXPECT_EQ(form->Edit_address->text(), QStringLiteral("300"));
    EXPECT_EQ(form->Edit_Category->text(), QStringLiteral("Moving Head"));
    EXPECT_EQ(rdm().shown.personalityCount, 3);
    EXPECT_EQ(rdm().shown.currentPersonality, 2);
    // The drop-down entry is rebuilt with the address and the footprint padded to three digits.
    EXPECT_EQ(Entries().at(1), QStringLiteral("2 UID:0x0000000000A2 Addr:300 Ch:016 Uni:1"));
    EXPECT_EQ(Log(), QStringList{QStringLiteral(
                         "Receive from IP192.168.1.20 RDM_GET_COMMAND_RESPONSE PID:0x0060")});

    // Another listed responder (a sweep's answer): its own row, never the page.
    ReceiveAnswer(Response(0xA1, 0x21, 0x0060, DeviceInfo(0x0101, 8, 1, 1, 20)));
    ReceiveAnswer(Response(0xA1, 0x21, 0x0082, {'O', 't', 'h', 'e', 'r'}));
    EXPECT_EQ(rdm().RdmUidList.rows[0].Footprint, 8);
    EXPECT_EQ(rdm().RdmUidList.rows[0].StartAddress, 19);
    EXPECT_EQ(form->Edit_footprint->text(), QStringLiteral("16"));
    EXPECT_EQ(form->Edit_address->text(), QStringLiteral("300"));
    EXPECT_EQ(form->Edit_Category->text(), QStringLiteral("Moving Head"));
    // The label answer from a responder that is not shown does not reach the page either; the
    // device name keeps its earlier text.
    EXPECT_EQ(form->Edit_DeviceName->text(), QStringLiteral("NOVAGATE"));
    EXPECT_EQ(rdm().shown.personalityCount, 3);

    // A responder the list does not hold changes no row.
    ReceiveAnswer(Response(0xEE, 0x21, 0x0060, DeviceInfo(0x0101, 12, 1, 1, 30)));
    EXPECT_EQ(rdm().RdmUidList.rows[0].Footprint, 8);
    EXPECT_EQ(rdm().RdmUidList.rows[1].Footprint, 16);
    EXPECT_EQ(form->Edit_footprint->text(), QStringLiteral("16"));
    EXPECT_EQ(Log().last(), QStringLiteral("Ignored datagram from 192.168.1.20: RDM response from "
                                           "a UID not in the responder list"));

    // Each case holds the start address as reported, whether the row then has one, what is stored
    // and the page text.
    struct Case {
        std::uint16_t reported;
        bool has;
        std::uint16_t stored;
        QString shown; // Edit_address keeps its text when there is no address
    } cases[] = {{1, true, 0, QStringLiteral("1")},
                 {512, true, 511, QStringLiteral("512")},
                 {0, false, 0, QStringLiteral("512")},
                 {0xFFFF, false, 0, QStringLiteral("\u2014")}}; // no DMX footprint
    // Reported 1 and 512 store 0 and 511. Reported 0 means no address: nothing is stored and the
    // page keeps 512 from the case before. 0xFFFF shows a dash.
    for (const Case& c : cases) {
        ReceiveAnswer(Response(0xA2, 0x21, 0x0060, DeviceInfo(0x0503, 4, 1, 1, c.reported)));
        EXPECT_EQ(row.HasStartAddress, c.has) << c.reported;
        EXPECT_EQ(row.StartAddress, c.stored) << c.reported;
        EXPECT_EQ(form->Edit_address->text(), c.shown) << c.reported;
        // The category for this answer is "/" in every case.
        EXPECT_EQ(form->Edit_Category->text(), QStringLiteral("/"));
    }

    // 0xFFFF: no DMX footprint and no start address (not 65535, not 512).
    EXPECT_TRUE(row.NoStartAddress);
    // Without an address the entry drops its Addr part.
    EXPECT_EQ(Entries().at(1), QStringLiteral("2 UID:0x0000000000A2 Ch:004 Uni:1"));
    // The arrows leave the dash in place and raise no error.
    form->UpDown3->press(UpDown::Button::Next);
    EXPECT_EQ(form->Edit_address->text(), QStringLiteral("\u2014"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    // A later answer with address 10 clears NoStartAddress and brings back the padded Addr:010.
    ReceiveAnswer(Response(0xA2, 0x21, 0x0060, DeviceInfo(0x0101, 4, 1, 1, 10)));
    EXPECT_FALSE(row.NoStartAddress);
    EXPECT_EQ(Entries().at(1), QStringLiteral("2 UID:0x0000000000A2 Addr:010 Ch:004 Uni:1"));
    EXPECT_EQ(form->Edit_address->text(), QStringLiteral("10"));
}

TEST_F(Commands, DeviceInfoMovesARunningSweepOn) {
    List({0xA1, 0xA2});
    // A DEVICE_INFO answer during a running sweep counts one reply and moves index on to the next
    // row.
    form->rdm().sweeps.DeviceInfoSweep = {2, 0, 3, 0};
    ReceiveAnswer(Response(0xA1, 0x21, 0x0060, DeviceInfo(0x0101, 8, 1, 1, 20)));
    EXPECT_EQ(form->rdm().sweeps.DeviceInfoSweep.replyReceived, 1);
    EXPECT_EQ(form->rdm().sweeps.DeviceInfoSweep.index, 1u);
    // At index 2, past the last of two rows, an answer leaves index where it is.
    form->rdm().sweeps.DeviceInfoSweep.index = 2; // at the end of the list it stays
    ReceiveAnswer(Response(0xA2, 0x21, 0x0060, DeviceInfo(0x0101, 8, 1, 1, 20)));
    EXPECT_EQ(form->rdm().sweeps.DeviceInfoSweep.index, 2u);
}

TEST_F(Commands, NackChangesNothingButIsLoggedAndCountsAsAReply) {
    List({0xA1});
    rdm().RdmUidList.rows[0].Footprint = 24;
    form->rdm().sweeps.DeviceInfoSweep.replyReceived = 0;
    form->Message->clear();
    // The last argument marks the answers as NACKs; reason {0x00, 0x06} is logged as data out of
    // range and {0x00, 0x00} as unknown PID.
    ReceiveAnswer(Response(0xA1, 0x21, 0x0060, {0x00, 0x06}, 2));
    ReceiveAnswer(Response(0xA1, 0x21, 0x0082, {0x00, 0x00}, 2));
    // Nothing the NACKs carry is applied: footprint, device name and category are unchanged.
    EXPECT_EQ(rdm().RdmUidList.rows[0].Footprint, 24);
    EXPECT_EQ(form->Edit_DeviceName->text(), QStringLiteral("NOVAGATE"));
    EXPECT_EQ(form->Edit_Category->text(), QStringLiteral("/"));
    // Only the DEVICE_INFO NACK counts for the sweep, so replyReceived is 1 after two NACKs.
    EXPECT_EQ(form->rdm().sweeps.DeviceInfoSweep.replyReceived, 1);
    // Each NACK writes its own line before the usual receive line.
    EXPECT_EQ(Log(),
              (QStringList{
                  QStringLiteral("NACK from 0000:000000A1 GET DEVICE_INFO: data out of range"),
                  QStringLiteral("Receive from IP192.168.1.20 RDM_GET_COMMAND_RESPONSE PID:0x0060"),
                  QStringLiteral("NACK from 0000:000000A1 GET DEVICE_LABEL: unknown PID"),
                  QStringLiteral("Receive from IP192.168.1.20 RDM_GET_COMMAND_RESPONSE PID:0x0082"),
              }));
}

TEST_F(Commands, LabelsPersonalitiesAndOtherClasses) {
    List({0xA1});
    ReceiveAnswer(Response(0xA1, 0x21, 0x0081, {'A', 'c', 'm', 'e'}));
    // The model description stops at its zero byte, so "x" is dropped.
    ReceiveAnswer(Response(0xA1, 0x21, 0x0080, {'S', 'p', 'o', 't', 0, 'x'}));
    // These three bytes are the UTF-8 form of U+706F, shown as one character.
    ReceiveAnswer(Response(0xA1, 0x21, 0x0082, {0xE7, 0x81, 0xAF}));
    EXPECT_EQ(form->Edit_Manu->text(), QStringLiteral("Acme"));
    EXPECT_EQ(form->Edit_Model->text(), QStringLiteral("Spot"));
    EXPECT_EQ(form->Edit_DeviceName->text(), QString(QChar(0x706F)));

    // A label whose PDL reaches past the datagram changes nothing.
    Bytes cut = Response(0xA1, 0x21, 0x0081, {'L', 'o', 'n', 'g', 'e', 'r'});
    // Five bytes go: the two checksum bytes and the last three data bytes, so the PDL reaches past
    // the end.
    cut.erase(cut.end() - 5, cut.end()); // no checksum, three data bytes lost
    ReceiveAnswer(cut);
    EXPECT_EQ(form->Edit_Manu->text(), QStringLiteral("Acme"));

    // Descriptions count only once this responder's DEVICE_INFO gave the count (3).
    ReceiveAnswer(Response(0xA1, 0x21, 0x00E1, {1, 0x00, 0x04, 'A'}));
    // No DEVICE_INFO has given this responder's personality count yet, so the description is
    // dropped.
    EXPECT_EQ(form->ComboBox_personality->count(), 0);
    // Personality count 3, current personality 2.
    ReceiveAnswer(Response(0xA1, 0x21, 0x0060, DeviceInfo(0x0101, 8, 2, 3, 1)));
    // Clears the log, so only the lines from the answers below are checked.
    form->Message->clear();
    ReceiveAnswer(Response(0xA1, 0x21, 0x00E1, {1, 0x00, 0x04, 'A'}));
    // Each description is number, channel count as two big-endian bytes, then name: 0x0100 is 256
    // channels.
    ReceiveAnswer(Response(0xA1, 0x21, 0x00E1, {2, 0x01, 0x00, 'B'}));
    // The third has no name but still counts, so the drop-down holds three items.
    ReceiveAnswer(Response(0xA1, 0x21, 0x00E1, {3, 0x00, 0x10}));
    ASSERT_EQ(form->ComboBox_personality->count(), 3);
    EXPECT_EQ(form->ComboBox_personality->itemText(0), QStringLiteral("Mode 1(4ch)"));
    EXPECT_EQ(form->ComboBox_personality->itemText(1), QStringLiteral("Mode 2(256ch)"));
    // Current personality 2 from DEVICE_INFO selects index 1.
    EXPECT_EQ(form->ComboBox_personality->currentIndex(), 1);

    // A SET response (0x31) is logged like a GET response.
    ReceiveAnswer(Response(0xA1, 0x31, 0x00F0, {}));
    Receive(Response(0xA1, 0x20, 0x0060, {})); // a request, not an answer: no line
    // An answer with an unknown PID is logged as well.
    ReceiveAnswer(Response(0xA1, 0x21, 0x1234, {1, 2}));
    EXPECT_EQ(Log(),
              (QStringList{
                  QStringLiteral("Receive from IP192.168.1.20 RDM_GET_COMMAND_RESPONSE PID:0x00E1"),
                  QStringLiteral("Receive from IP192.168.1.20 RDM_GET_COMMAND_RESPONSE PID:0x00E1"),
                  QStringLiteral("Receive from IP192.168.1.20 RDM_GET_COMMAND_RESPONSE PID:0x00E1"),
                  QStringLiteral("Receive from IP192.168.1.20 RDM_SET_COMMAND_RESPONSE PID:0x00F0"),
                  QStringLiteral("Receive from IP192.168.1.20 RDM_GET_COMMAND_RESPONSE PID:0x1234"),
              }));
}

} // namespace
} // namespace rdmtest
