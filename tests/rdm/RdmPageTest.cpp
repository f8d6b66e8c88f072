// The RDM page's buttons, the responder choice and the start address box.

#include "RdmWindowFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace rdmtest {
namespace {

using Page = RdmWindow;

std::vector<std::uint16_t> Pids(const std::vector<Request>& requests) {
    std::vector<std::uint16_t> pids;
    for (const Request& r : requests)
        pids.push_back(r.pid);
    return pids;
}

TEST_F(Page, ReadAsksForThePersonalitiesTheLastDeviceInfoReported) {
    List({0xA1, 0xA2});
    form->ComboBox_personality->addItem(QStringLiteral("old"));
    QTest::mouseClick(form->SpeedButton8, Qt::LeftButton);
    std::vector<Request> r = SentRequests(5);
    EXPECT_EQ(Pids(r), (std::vector<std::uint16_t>{0x0060, 0x0082, 0x0081, 0x0080, 0x00E1}));
    EXPECT_EQ(r[4].data, Bytes{1});
    EXPECT_EQ(waits, std::vector<double>(5, 50.0));
    EXPECT_EQ(form->ComboBox_personality->count(), 0);

    ReceiveAnswer(Response(0xA1, 0x21, 0x0060, DeviceInfo(0x0101, 8, 1, 3, 1)));
    waits.clear();
    QTest::mouseClick(form->SpeedButton8, Qt::LeftButton);
    r = SentRequests(7);
    ASSERT_EQ(r.size(), 7u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(r[3 + n].pid, 0x00E1);
        EXPECT_EQ(r[3 + n].data, Bytes{static_cast<std::uint8_t>(n)});
    }
    EXPECT_EQ(waits.size(), 7u);
}

TEST_F(Page, PickingAnEntryTargetsItAndReads) {
    List({0xA1, 0xA2, 0xA3});
    form->ComboBox_UID->setCurrentIndex(2);
    emit form->ComboBox_UID->activated(2);
    EXPECT_EQ(form->sweeps.CurrentUidIndex, 2);
    const std::vector<Request> r = SentRequests(5);
    ASSERT_EQ(r.size(), 5u);
    for (const Request& q : r)
        EXPECT_EQ(q.destination, 0xA3u);
}

TEST_F(Page, WriteSendsAddressPersonalityLabelThenReadsBack) {
    List({0xA1, 0xA2});
    form->sweeps.CurrentUidIndex = 1;
    form->Edit_address->setText(QStringLiteral("300"));
    form->ComboBox_personality->addItems(
        {QStringLiteral("Mode 1(4ch)"), QStringLiteral("Mode 2(8ch)")});
    form->ComboBox_personality->setCurrentIndex(1);
    form->Edit_DeviceName->setText(QStringLiteral("Wash"));
    QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
    const std::vector<Request> r = SentRequests(4);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(Pids(r), (std::vector<std::uint16_t>{0x00F0, 0x00E0, 0x0082, 0x0060}));
    EXPECT_EQ(r[0].data, (Bytes{0x01, 0x2C}));
    EXPECT_EQ(r[1].data, Bytes{2});
    EXPECT_EQ(r[2].data, (Bytes{'W', 'a', 's', 'h'}));
    EXPECT_EQ(r[3].commandClass, 0x20);
    for (const Request& q : r)
        EXPECT_EQ(q.destination, 0xA2u);
    EXPECT_EQ(waits, std::vector<double>(3, 50.0));
}

TEST_F(Page, IdentifyTogglesWithItsCaption) {
    List({0xA1});
    QTest::mouseClick(form->BitBtn_Identify, Qt::LeftButton);
    EXPECT_EQ(form->BitBtn_Identify->text(), QStringLiteral("取消识别"));
    QTest::mouseClick(form->BitBtn_Identify, Qt::LeftButton);
    EXPECT_EQ(form->BitBtn_Identify->text(), QStringLiteral("识别Identify"));
    const std::vector<Request> r = SentRequests(2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].pid, 0x1000);
    EXPECT_EQ(r[0].data, Bytes{1});
    EXPECT_EQ(r[1].data, Bytes{0});
}

TEST_F(Page, StartAddressBoxKeepsOneTo512) {
    QLineEdit* box = form->Edit_address;
    struct Typed {
        QString text;
        QString shown;
    } typed[] = {{QStringLiteral("0"), QStringLiteral("1")},
                 {QString(), QStringLiteral("1")},
                 {QStringLiteral("600"), QStringLiteral("512")},
                 {QStringLiteral("42"), QStringLiteral("42")}};
    for (const Typed& t : typed) {
        box->setText(t.text);
        EXPECT_EQ(box->text(), t.shown);
    }
    EXPECT_EQ(form->UpDown3->position(), 1) << "the box does not move the spin button";

    box->clear();
    QTest::mouseClick(box, Qt::LeftButton);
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
    for (const Spin& s : spins) {
        box->setText(s.from);
        form->UpDown3->press(s.button);
        EXPECT_EQ(box->text(), QString::number(s.to));
        EXPECT_EQ(form->UpDown3->position(), s.to);
    }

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
