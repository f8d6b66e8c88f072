// Answers that come later: after ACK_TIMER the tool asks with GET QUEUED_MESSAGE, after the
// delay the responder gave, until the awaited parameter comes, within a bounded number of tries.

#include "RdmWindowFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace rdmtest {
namespace {

using QueuedAnswers = RdmWindow;

constexpr std::uint8_t kAckTimer = 0x01;
// The delay counts tenths of a second, so 0x0001 is 0.1 s and 0x0019 would be 2.5 s.
const Bytes kTenth = {0x00, 0x01}; // ACK_TIMER: answer in 0.1 s

TEST_F(QueuedAnswers, AfterAckTimerQueuedMessageFetchesTheAwaitedParameter) {
    List({0xA1});
    rdm().RdmGetDeviceInfo(0);
    const Request get = SentRequests(1).at(0);
    // Response type kAckTimer with a 0.1 s delay, from the responders' node on 127.0.0.1.
    Receive(AnswerTo(get, kTenth, kAckTimer), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(Log().contains(
        QStringLiteral("ACK_TIMER from 0000:000000A1 GET DEVICE_INFO: answer in 0.1 s")));

    // Not before the delay; then GET QUEUED_MESSAGE asking for error status messages only.
    EXPECT_TRUE(SentRequests().empty());
    const Request first = SentRequests(1).at(0);
    EXPECT_EQ(first.pid, 0x0020);
    // 0x20 is GET_COMMAND; the one data byte is the status type asked for.
    EXPECT_EQ(first.commandClass, 0x20);
    EXPECT_EQ(first.data, Bytes{0x04});

    // Nothing queued yet (an empty STATUS_MESSAGES): asked again.
    Receive(Response(0xA1, 0x21, 0x0030, {}, 0, first.transaction), QStringLiteral("127.0.0.1"));
    const Request second = SentRequests(1).at(0);
    EXPECT_EQ(second.pid, 0x0020);
    // The queued DEVICE_INFO fills the row as a direct answer would.
    Receive(Response(0xA1, 0x21, 0x0060, DeviceInfo(0x0101, 16, 1, 3, 300), 0, second.transaction),
            QStringLiteral("127.0.0.1"));
    // The row holds one less than the 300 reported, as after a direct DEVICE_INFO.
    EXPECT_EQ(rdm().RdmUidList.rows[0].StartAddress, 299);
    EXPECT_EQ(rdm().RdmUidList.rows[0].Footprint, 16);
    EXPECT_TRUE(NothingSent()) << "the wait is over";
}

TEST_F(QueuedAnswers, AResponderThatNeverHandsItOverIsGivenUpOnceWithOneLine) {
    List({0xA1});
    rdm().RdmGetDeviceLabel(0);
    Request asked = SentRequests(1).at(0);
    Receive(AnswerTo(asked, kTenth, kAckTimer), QStringLiteral("127.0.0.1"));
    int queuedAsks = 0;
    // Every QUEUED_MESSAGE is answered with another ACK_TIMER; the loop ends when no further
    // request comes.
    for (;;) {
        const std::vector<Request> next = SentRequests(1);
        if (next.empty())
            break;
        ++queuedAsks;
        asked = next.at(0);
        ASSERT_EQ(asked.pid, 0x0020);
        Receive(AnswerTo(asked, kTenth, kAckTimer), QStringLiteral("127.0.0.1"));
    }
    // Asking stops after kQueuedTries queued requests, and giving up is logged once, not once per
    // try.
    EXPECT_EQ(queuedAsks, RdmPage::kQueuedTries);
    EXPECT_EQ(Log()
                  .filter(QStringLiteral("No queued answer for DEVICE_LABEL from 0000:000000A1 "
                                         "after 5 tries: given up"))
                  .size(),
              1);
}

TEST_F(QueuedAnswers, AckOverflowPartsAreJoinedBeforeTheyAreDecoded) {
    List({0xA1});
    form->ComboBox_UID->setCurrentIndex(0);
    struct Case {
        const char* what;
        std::function<void()> ask;
        Bytes data; // the whole answer, sent in two parts
        std::function<bool()> decoded;
    } cases[] = {
        {"DEVICE_INFO: 19 bytes, neither part valid alone", [&] { rdm().RdmGetDeviceInfo(0); },
         DeviceInfo(0x0101, 16, 1, 3, 300),
         [&] { return rdm().RdmUidList.rows[0].StartAddress == 299; }},
        {"DMX_PERSONALITY_DESCRIPTION: asked again for the same personality",
         [&] { rdm().RdmGetPersonalityDescription(0, 2); },
         Bytes{2, 0x00, 0x10, 'S', 't', 'a', 'n', 'd', 'a', 'r', 'd'},
         [&] { return form->ComboBox_personality->findText(QStringLiteral("Mode 2(16ch)")) >= 0; }},
        {"DEVICE_LABEL", [&] { rdm().RdmGetDeviceLabel(0); },
         Bytes{'N', 'O', 'V', 'A', 'G', 'A', 'T', 'E', ' ', '1'},
         [&] { return form->Edit_DeviceName->text() == QStringLiteral("NOVAGATE 1"); }},
    };
    for (const Case& c : cases) {
        c.ask();
        const Request first = SentRequests(1).at(0);
        // The answer is split in two: 19 bytes as 9 and 10, 11 as 5 and 6, 10 as 5 and 5.
        const std::size_t half = c.data.size() / 2;
        // Response type 0x03 is ACK_OVERFLOW: more data follows in a later answer.
        Receive(AnswerTo(first, Bytes(c.data.begin(), c.data.begin() + half), 0x03),
                QStringLiteral("127.0.0.1"));
        EXPECT_FALSE(c.decoded()) << c.what << ": not from a part";
        const Request again = SentRequests(1).at(0);
        EXPECT_EQ(again.pid, first.pid) << c.what << ": the same GET again";
        EXPECT_EQ(again.data, first.data) << c.what;
        // The last part comes as a plain ACK, which ends the answer and lets the joined bytes be
        // decoded.
        Receive(AnswerTo(again, Bytes(c.data.begin() + half, c.data.end())),
                QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(c.decoded()) << c.what;
    }
    // No part was rejected as malformed along the way.
    EXPECT_TRUE(Log().filter(QStringLiteral("Ignored")).isEmpty())
        << Log().join('\n').toStdString();
}

} // namespace
} // namespace rdmtest
