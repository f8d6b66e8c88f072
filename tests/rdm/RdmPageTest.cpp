// The RDM page's buttons, the responder choice and the start address box.

#include "RdmWindowFixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace rdmtest {
namespace {

using Page = RdmWindow;

// Keeps the send order, so a whole expected sequence of PIDs compares in one expectation.
std::vector<std::uint16_t> Pids(const std::vector<Request>& requests) {
    std::vector<std::uint16_t> pids;
    for (const Request& r : requests)
        pids.push_back(r.pid);
    return pids;
}

// Picks entry `row` of ComboBox_UID as the technician does.
void Pick(TForm1& form, int row) {
    // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the signal is
    // emitted by hand to run the page's handler as a real pick would.
    form.ComboBox_UID->setCurrentIndex(row);
    emit form.ComboBox_UID->activated(row);
}

// Chooses the personality entry with this text as the technician does.
void ChoosePersonality(TForm1& form, const QString& text) {
    const int index = form.ComboBox_personality->findText(text);
    // findText gives -1 when no entry has this text; a failing ASSERT here leaves only this
    // helper, not the calling test.
    ASSERT_GE(index, 0) << text.toStdString();
    form.ComboBox_personality->setCurrentIndex(index);
    emit form.ComboBox_personality->activated(index);
}

// Returns the first request with this PID, or nullptr when none was sent.
const Request* Find(const std::vector<Request>& requests, std::uint16_t pid) {
    for (const Request& r : requests)
        if (r.pid == pid)
            return &r;
    return nullptr;
}

TEST_F(Page, ReadAsksForTheDescriptionsWithTheCountOfTheResponderRead) {
    List({0xA1, 0xA2});
    // The last DEVICE_INFO decoded came from A1 with 5 personalities.
    ReceiveAnswer(Response(0xA1, 0x21, 0x0060, DeviceInfo(0x0101, 8, 1, 5, 1)));
    Pick(*form, 1);
    // Picking A2 reads DEVICE_INFO, DEVICE_LABEL, then 0x0081 and 0x0080, all addressed to A2.
    std::vector<Request> r = SentRequests(4);
    EXPECT_EQ(Pids(r), (std::vector<std::uint16_t>{0x0060, 0x0082, 0x0081, 0x0080}));
    for (const Request& q : r)
        EXPECT_EQ(q.destination, 0xA2u);
    EXPECT_TRUE(NothingSent()) << "no description before A2 gave its count";

    // A2 reports 3 personalities, so exactly three description requests follow, for personalities
    // 1, 2 and 3 in the single data byte, and not the 5 that A1 reported.
    Receive(AnswerTo(r[0], DeviceInfo(0x0101, 8, 1, 3, 1)));
    r = SentRequests(3);
    ASSERT_EQ(Pids(r), (std::vector<std::uint16_t>(3, 0x00E1)));
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(r[n - 1].data, Bytes{static_cast<std::uint8_t>(n)});
        EXPECT_EQ(r[n - 1].destination, 0xA2u);
    }
    EXPECT_TRUE(NothingSent());

    // A NACKed DEVICE_INFO gives no count: no descriptions at all.
    QTest::mouseClick(form->SpeedButton8, Qt::LeftButton);
    // SpeedButton8 sends the same four reads again.
    r = SentRequests(4);
    ASSERT_EQ(r.size(), 4u);
    // Response type 2 is a NACK whose two data bytes are the reason, so no personality count
    // becomes known.
    Receive(AnswerTo(r[0], {0x00, 0x00}, 2));
    EXPECT_TRUE(NothingSent());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Page, ASilentResponderIsReportedOncePerOperation) {
    List({0xA1, 0xA2});
    Pick(*form, 1);
    ASSERT_EQ(SentRequests(4).size(), 4u);
    const QString line = QStringLiteral("No answer from 0000:000000A2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Log().contains(line); }, 3000));
    EXPECT_TRUE(SentRequests().empty()) << "no count: no descriptions";
    // The four unanswered reads form one operation: after a further 300 ms the line still appears
    // only once.
    QTest::qWait(300);
    EXPECT_EQ(Log().count(line), 1);

    // An answered write says nothing.
    form->Message->clear();
    // Identify sends one request, and an empty ACK answers it.
    QTest::mouseClick(form->BitBtn_Identify, Qt::LeftButton);
    const std::vector<Request> r = SentRequests(1);
    ASSERT_EQ(r.size(), 1u);
    Receive(AnswerTo(r[0], {}));
    QTest::qWait(1300);
    EXPECT_TRUE(Log().filter(QStringLiteral("No answer")).isEmpty());
}

// What "写Write" sends after a read of A2, by what the technician changed since.
TEST_F(Page, WriteSendsOnlyWhatWasReadOrChanged) {
    // Each case reads A2 afresh, with reportedStart as the start address in its DEVICE_INFO, then
    // makes the chosen edits and clicks write; sent lists the PIDs expected in order. In these
    // cases an unchanged start address is still written back and DEVICE_INFO is read again last,
    // while a start address of 0xFFFF, which the case names as no footprint, stops any address
    // from going out even when one is typed.
    struct Case {
        const char* what;
        std::uint16_t reportedStart;
        bool typeAddress;
        bool choosePersonality;
        bool editLabel;
        std::vector<std::uint16_t> sent;
    } cases[] = {
        {"nothing changed", 40, false, false, false, {0x00F0, 0x0060}},
        {"everything changed", 40, true, true, true, {0x00F0, 0x00E0, 0x0082, 0x0060}},
        {"personality only", 40, false, true, false, {0x00F0, 0x00E0, 0x0060}},
        {"no DMX footprint: never an address", 0xFFFF, true, false, true, {0x0082, 0x0060}},
    };
    List({0xA1, 0xA2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Picking again in each case replaces what the previous case read.
        Pick(*form, 1);
        std::vector<Request> r = SentRequests(4);
        ASSERT_EQ(r.size(), 4u);
        Receive(AnswerTo(r[0], DeviceInfo(0x0101, 8, 1, 2, c.reportedStart)));
        // The DEVICE_LABEL answer "Wash", which the label edit extends to "Wash 2".
        Receive(AnswerTo(r[1], {'W', 'a', 's', 'h'}));
        r = SentRequests(2);
        ASSERT_EQ(r.size(), 2u);
        // Description answers carry personality number, two-byte footprint and name; the entries
        // read "Mode 1(8ch)" and "Mode 2(16ch)", built from number and footprint.
        Receive(AnswerTo(r[0], {1, 0, 8, 'A'}));
        Receive(AnswerTo(r[1], {2, 0, 16, 'B'}));
        // DEVICE_INFO named personality 1 as current, so its entry is selected.
        ASSERT_EQ(form->ComboBox_personality->currentText(), QStringLiteral("Mode 1(8ch)"));

        if (c.typeAddress) {
            // Selecting all makes the typed 300 replace the 40 shown.
            form->Edit_address->selectAll();
            QTest::keyClicks(form->Edit_address, QStringLiteral("300"));
        }
        if (c.choosePersonality)
            ChoosePersonality(*form, QStringLiteral("Mode 2(16ch)"));
        if (c.editLabel)
            QTest::keyClicks(form->Edit_DeviceName, QStringLiteral(" 2"));
        QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
        r = SentRequests(c.sent.size());
        EXPECT_EQ(Pids(r), c.sent);
        for (const Request& q : r)
            EXPECT_EQ(q.destination, 0xA2u);
        if (const Request* q = Find(r, 0x00F0)) {
            // The start address goes big-endian: the typed 300 is 0x012C, the reported 40 is
            // 0x0028.
            EXPECT_EQ(q->data, c.typeAddress ? (Bytes{0x01, 0x2C}) : (Bytes{0x00, 0x28}));
        }
        if (const Request* q = Find(r, 0x00E0)) {
            // The personality number 2, not its combo index 1.
            EXPECT_EQ(q->data, Bytes{2});
        }
        if (const Request* q = Find(r, 0x0082)) {
            EXPECT_EQ(q->data, (Bytes{'W', 'a', 's', 'h', ' ', '2'}));
        }
        EXPECT_TRUE(NothingSent(50));
    }
}

TEST_F(Page, WriteNeverSendsWhatAnotherResponderFilled) {
    List({0xA1, 0xA2});
    // A1 is read in full; its personality and label are then edited.
    Pick(*form, 0);
    std::vector<Request> r = SentRequests(4);
    Receive(AnswerTo(r[0], DeviceInfo(0x0101, 8, 1, 2, 10)));
    Receive(AnswerTo(r[1], {'A', '1'}));
    r = SentRequests(2);
    Receive(AnswerTo(r[0], {1, 0, 8}));
    Receive(AnswerTo(r[1], {2, 0, 16}));
    ChoosePersonality(*form, QStringLiteral("Mode 2(16ch)"));
    QTest::keyClicks(form->Edit_DeviceName, QStringLiteral("x"));

    // A2 stays silent: the boxes still show what A1 gave, but none of it is A2's.
    Pick(*form, 1);
    ASSERT_EQ(SentRequests(4).size(), 4u);
    // Picking A2 empties the personality list even before any answer.
    EXPECT_EQ(form->ComboBox_personality->count(), 0);
    QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
    r = SentRequests(1);
    // Only the re-read of DEVICE_INFO goes out: A1's label, personality and address are never
    // written to A2.
    EXPECT_EQ(Pids(r), std::vector<std::uint16_t>{0x0060});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].destination, 0xA2u);
}

TEST_F(Page, ASweepNeitherMovesTheTargetNorFillsThePage) {
    List({0xA1, 0xA2, 0xA3});
    Pick(*form, 1);
    std::vector<Request> r = SentRequests(4);
    Receive(AnswerTo(r[0], DeviceInfo(0x0102, 16, 1, 0, 100)));
    // On TabSheet2, with one round each, OnTick drives the DEVICE_INFO and identify sweeps; each
    // tick answers the sweep's DEVICE_INFO of every responder except A2 with footprint 4 and a
    // start address that changes per tick.
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    form->rdm().sweeps.DeviceInfoSweep.rounds = 1;
    form->rdm().sweeps.IdentifySweep.rounds = 1;
    for (int tick = 0; tick < 14; ++tick) {
        form->OnTick();
        for (const Request& q : SentRequests())
            if (q.pid == 0x0060 && q.destination != 0xA2u) // every other responder answers
                Receive(AnswerTo(q, DeviceInfo(0x0509, 4, 1, 0, 1 + 20 * tick)));
    }
    EXPECT_EQ(form->rdm().sweeps.DeviceInfoSweep.rounds, 0);
    EXPECT_EQ(form->rdm().sweeps.IdentifySweep.rounds, 0);
    // The sweep updated rows 0 (A1) and 2 (A3), yet the page boxes still show A2's footprint 16
    // and start 100.
    EXPECT_EQ(rdm().RdmUidList.rows[0].Footprint, 4);
    EXPECT_EQ(rdm().RdmUidList.rows[2].Footprint, 4);
    EXPECT_EQ(form->Edit_footprint->text(), QStringLiteral("16"));
    EXPECT_EQ(form->Edit_address->text(), QStringLiteral("100"));
    EXPECT_EQ(form->Edit_Category->text(), QStringLiteral("Moving Head"));

    QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
    QTest::mouseClick(form->BitBtn_Identify, Qt::LeftButton);
    // Write and identify still target A2; the first request carries start address 100 as 0x0064.
    r = SentRequests(3);
    ASSERT_EQ(r.size(), 3u);
    for (const Request& q : r)
        EXPECT_EQ(q.destination, 0xA2u);
    EXPECT_EQ(r[0].data, (Bytes{0x00, 0x64}));
}

// The personality written is the one chosen, however the descriptions came back.
TEST_F(Page, PersonalityWrittenIsTheOneChosen) {
    enum Answer { Ack, Nack, Lost };
    // personality is the description that was requested, answer how its reply came back; Lost
    // sends nothing at all.
    struct Reply {
        std::uint8_t personality;
        Answer answer;
    };
    struct Case {
        const char* what;
        std::vector<Reply> replies; // in the order they arrive
        // The expected personality entries in order, whatever order the answers came in.
        QStringList listed;
    } cases[] = {
        {"in order",
         {{1, Ack}, {2, Ack}, {3, Ack}},
         {QStringLiteral("Mode 1(1ch)"), QStringLiteral("Mode 2(2ch)"),
          QStringLiteral("Mode 3(3ch)")}},
        {"out of order",
         {{3, Ack}, {1, Ack}, {2, Ack}},
         {QStringLiteral("Mode 1(1ch)"), QStringLiteral("Mode 2(2ch)"),
          QStringLiteral("Mode 3(3ch)")}},
        {"second NACKed",
         {{1, Ack}, {2, Nack}, {3, Ack}},
         {QStringLiteral("Mode 1(1ch)"), QStringLiteral("Mode 3(3ch)")}},
        {"second lost",
         {{1, Ack}, {2, Lost}, {3, Ack}},
         {QStringLiteral("Mode 1(1ch)"), QStringLiteral("Mode 3(3ch)")}},
    };
    List({0xA1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pick(*form, 0);
        std::vector<Request> r = SentRequests(4);
        ASSERT_EQ(r.size(), 4u);
        Receive(AnswerTo(r[0], DeviceInfo(0x0101, 1, 1, 3, 1)));
        const std::vector<Request> asked = SentRequests(3);
        ASSERT_EQ(asked.size(), 3u);
        for (const Reply& reply : c.replies) {
            // The three requests went out for personalities 1, 2 and 3 in that order, so
            // personality p's request is asked[p - 1].
            const Request& q = asked[reply.personality - 1u];
            // An ACK carries number p, footprint p in two bytes and the name 'M', listed as "Mode
            // p(pch)"; the NACK has type 2 and reason 0x0006.
            if (reply.answer == Ack)
                Receive(AnswerTo(q, {reply.personality, 0, reply.personality, 'M'}));
            else if (reply.answer == Nack)
                Receive(AnswerTo(q, {0x00, 0x06}, 2));
        }
        // Answers outside 1..3 and repeats add nothing.
        for (std::uint8_t p : {0, 4, 255})
            Receive(AnswerTo(asked[0], {p, 0, 9}));
        Receive(AnswerTo(asked[0], {1, 0, 1, 'M'}));
        QStringList listed;
        for (int i = 0; i < form->ComboBox_personality->count(); ++i)
            listed << form->ComboBox_personality->itemText(i);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(form->ComboBox_personality->currentIndex(), 0) << "the current one, 1";

        // In the NACK and lost cases "Mode 3(3ch)" sits at index 1, so writing 3 shows the value
        // comes from the entry and not from index + 1.
        ChoosePersonality(*form, QStringLiteral("Mode 3(3ch)"));
        QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
        // Start address, personality and DEVICE_INFO, as in the write cases.
        r = SentRequests(3);
        const Request* set = Find(r, 0x00E0);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->data, Bytes{3});
    }
}

TEST_F(Page, ALabelThatIsNotUtf8IsShownEscapedAndNotWrittenBack) {
    List({0xA1});
    Pick(*form, 0);
    std::vector<Request> r = SentRequests(4);
    Receive(AnswerTo(r[0], DeviceInfo(0x0101, 8, 1, 0, 1)));
    // 0xFF cannot occur in UTF-8, the three bytes after 'x' form one valid character, and 0xC3
    // starts a sequence the data cuts off.
    Receive(AnswerTo(r[1], {'L', 0xFF, 'x', 0xE2, 0x80, 0xAE, 0xC3}));
    EXPECT_EQ(form->Edit_DeviceName->text(), QStringLiteral("L\\xFFx\\u202E\\xC3"));
    QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
    r = SentRequests(2);
    // Only start address and DEVICE_INFO go out: the escaped text is never written as a label.
    EXPECT_EQ(Find(r, 0x0082), nullptr);
}

TEST_F(Page, DescriptionsGoOutFromATimerAndStopWhenAnotherResponderIsChosen) {
    List({0xA1, 0xA2});
    // A 50 ms gap between paced description requests.
    rdm().pagePacer.gapMs = 50;
    Pick(*form, 0);
    const std::vector<Request> r = SentRequests(1);
    ASSERT_EQ(r.size(), 1u);

    // When each description request went out (its log line follows the send at once), and
    // how often a timer of the window fired meanwhile.
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> sentAt;
    int ticksWhileReading = 0;
    QTimer timer;
    // The timer is the context of this connection and the sender of the next, so both lambdas are
    // disconnected when the timer is destroyed, before sentAt and the counter they capture.
    QObject::connect(form->Message, &QPlainTextEdit::textChanged, &timer, [&] {
        if (form->Message->document()->lastBlock().text() ==
            QStringLiteral("Send Command:->GET:E120_Personality_DESCRIPTION"))
            sentAt.push_back(clock.elapsed());
    });
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!sentAt.empty())
            ++ticksWhileReading;
    });
    timer.start(40);

    // 255 personalities would take about 12.7 s at 50 ms each, so many are still waiting when A2
    // is picked below.
    Receive(AnswerTo(r[0], DeviceInfo(0x0101, 8, 1, 255, 1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentAt.size() >= 12; }, 5000));
    // 49 rather than 50 leaves room for the millisecond rounding of the timers.
    for (std::size_t i = 1; i < sentAt.size(); ++i)
        EXPECT_GE(sentAt[i] - sentAt[i - 1], 49) << "request " << i;
    // Twelve requests 50 ms apart span about 550 ms; a 40 ms timer firing five times or more in
    // that span means the event loop kept running between requests.
    EXPECT_GE(ticksWhileReading, 5) << "the window's timer runs between the requests";

    Pick(*form, 1);
    const std::size_t atChoice = sentAt.size();
    QTest::qWait(300);
    EXPECT_EQ(sentAt.size(), atChoice) << "choosing A2 ended the descriptions of A1";
    const std::vector<Request> after = SentRequests();
    ASSERT_FALSE(after.empty());
    // The last request after the pick goes to A2.
    EXPECT_EQ(after.back().destination, 0xA2u);
}

TEST_F(Page, IdentifyTogglesWithItsCaption) {
    List({0xA1, 0xA2});
    // setCurrentIndex without activated reads nothing from A2, so the only requests are the two
    // identify ones.
    form->ComboBox_UID->setCurrentIndex(1);
    QTest::mouseClick(form->BitBtn_Identify, Qt::LeftButton);
    EXPECT_EQ(form->BitBtn_Identify->text(), QStringLiteral("取消识别"));
    QTest::mouseClick(form->BitBtn_Identify, Qt::LeftButton);
    EXPECT_EQ(form->BitBtn_Identify->text(), QStringLiteral("识别Identify"));
    const std::vector<Request> r = SentRequests(2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].pid, 0x1000);
    EXPECT_EQ(r[0].destination, 0xA2u);
    // Data 1 starts identify, 0 stops it.
    EXPECT_EQ(r[0].data, Bytes{1});
    EXPECT_EQ(r[1].data, Bytes{0});
}

TEST_F(Page, StartAddressBoxKeepsOneTo512) {
    QLineEdit* box = form->Edit_address;
    struct Typed {
        QString text;
        // shown is what the box holds after setText of text.
        QString shown;
    } typed[] = {{QStringLiteral("0"), QStringLiteral("1")},
                 {QString(), QStringLiteral("1")},
                 {QStringLiteral("600"), QStringLiteral("512")},
                 {QStringLiteral("42"), QStringLiteral("42")}};
    for (const Typed& t : typed) {
        box->setText(t.text);
        // Zero, empty and out-of-range text is clamped into 1 to 512 at once.
        EXPECT_EQ(box->text(), t.shown);
    }
    EXPECT_EQ(form->UpDown3->position(), 1) << "the box does not move the spin button";

    box->clear();
    QTest::mouseClick(box, Qt::LeftButton);
    // Typed characters other than digits are dropped: "7a-2" becomes "72".
    QTest::keyClicks(box, QStringLiteral("7a-2"));
    EXPECT_EQ(box->text(), QStringLiteral("72")) << "only digits pass";

    struct Spin {
        QString from;
        UpDown::Button button;
        int to;
    } spins[] = {{QStringLiteral("72"), UpDown::Button::Next, 73},
                 {QStringLiteral("512"), UpDown::Button::Next, 512},
                 {QStringLiteral("1"), UpDown::Button::Previous, 1},
                 {QStringLiteral("2"), UpDown::Button::Previous, 1}};
    // Each press steps box and spin button together by one, holding at 512 and at 1.
    for (const Spin& s : spins) {
        box->setText(s.from);
        form->UpDown3->press(s.button);
        EXPECT_EQ(box->text(), QString::number(s.to));
        EXPECT_EQ(form->UpDown3->position(), s.to);
    }

    // Text with a non-digit set from code is kept as it is and reported as one error rather than
    // clamped.
    box->setText(QStringLiteral("12x"));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(box->text(), QStringLiteral("12x"));
    errors.clear();
    QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
    EXPECT_EQ(errors.size(), 1) << "write stops at a box that holds no number";
    EXPECT_TRUE(Sent().empty());
}

} // namespace
} // namespace rdmtest
