#include "serial/UsartPage.h"

#include "ScriptedSerialLine.h"
#include "app/TForm1.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace serial;

namespace {

struct UsartPageFixture : ::testing::Test {
    QTemporaryDir dir;
    serialtest::ScriptedSerialLine line; // outlives the window that uses it
    std::unique_ptr<TForm1> form;
    QStringList errors;

    void SetUp() override {
        TForm1::Options o;
        o.localPort = 0;
        o.programDir = dir.path();
        o.dataDir = dir.path();
        o.startTick = false;
        form = std::make_unique<TForm1>(o);
        form->errorDisplay = [this](const QString& m) { errors << m; };
        ASSERT_TRUE(form->usart().UseSerialLine(line));
        form->ComboBoxPort->setEditText(QStringLiteral("/dev/ttyFAKE0"));
        form->PageControl1->setCurrentWidget(form->TabSheet5);
    }

    QStringList LogLines() const { return form->Message->toPlainText().split(QLatin1Char('\n')); }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

std::vector<std::uint8_t> Answer(std::uint16_t universe, std::uint8_t ipMode) {
    return serialtest::AnswerBytes(kGetCommandResponse, {192,
                                                         168,
                                                         0,
                                                         50,
                                                         255,
                                                         255,
                                                         255,
                                                         0,
                                                         192,
                                                         168,
                                                         0,
                                                         1,
                                                         static_cast<std::uint8_t>(universe >> 8),
                                                         static_cast<std::uint8_t>(universe),
                                                         ipMode,
                                                         0,
                                                         2,
                                                         1,
                                                         0,
                                                         9});
}

} // namespace

TEST_F(UsartPageFixture, UniverseBoxKeepsItsRange) {
    QLineEdit* box = form->Edit_Myuniverse;
    struct Typed {
        const char* keys;
        const char* text;
    };
    for (const Typed& t : {Typed{"123", "123"}, Typed{"40000", "32767"}, Typed{"1a-2", "12"},
                           Typed{"00042", "00042"}}) {
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(t.keys));
        EXPECT_EQ(box->text(), QString::fromLatin1(t.text)) << t.keys;
    }

    struct Arrow {
        const char* start;
        UpDown::Button button;
        int result;
    };
    for (const Arrow& a :
         {Arrow{"32767", UpDown::Button::Next, 32767}, Arrow{"0", UpDown::Button::Previous, 0},
          Arrow{"", UpDown::Button::Previous, 0}, Arrow{"41", UpDown::Button::Next, 42},
          Arrow{"41", UpDown::Button::Previous, 40}}) {
        box->setText(QString::fromLatin1(a.start));
        form->UpDownMyuniverse->press(a.button);
        EXPECT_EQ(box->text(), QString::number(a.result)) << a.start;
        EXPECT_EQ(form->UpDownMyuniverse->position(), a.result) << a.start;
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(UsartPageFixture, OnlyTheFirstRequestBeforeTheTickIsSent) {
    Click(form->SpeedButtonReadIP);
    Click(form->SpeedButtonWriteIP);
    Click(form->SpeedButton14);
    EXPECT_EQ(form->usart().SessionState(), kConfigExchange);

    // Away from the page the request waits.
    form->PageControl1->setCurrentWidget(form->TabSheet1);
    form->OnTick();
    EXPECT_TRUE(line.trace.empty());

    form->PageControl1->setCurrentWidget(form->TabSheet5);
    form->OnTick();
    form->OnTick();
    ASSERT_EQ(line.blocks.size(), 1u);
    EXPECT_EQ(line.blocks[0][kFrameCommandClass], kGetCommand);
    EXPECT_EQ(line.trace.front(), "open /dev/ttyFAKE0");
    EXPECT_TRUE(LogLines().contains(QStringLiteral("串口/dev/ttyFAKE0")));
    EXPECT_EQ(form->usart().SessionState(), kIdle);
}

TEST_F(UsartPageFixture, RequestCarriesThePage) {
    form->Edit_MYIP->setText(QStringLiteral("192.168.0.9"));
    form->Edit_MYMASK->setText(QStringLiteral("255.255.0")); // not an address
    form->Edit_MYGW->setText(QStringLiteral("192.168.0.1"));
    form->Edit_Myuniverse->setText(QStringLiteral("300"));
    form->ComboBoxIP->setCurrentIndex(1);
    Click(form->SpeedButton14);
    form->OnTick();
    ASSERT_EQ(line.blocks.size(), 1u);
    const auto& frame = line.blocks[0];
    const std::vector<std::uint8_t> data(frame.begin() + kFrameData,
                                         frame.begin() + kFrameData + kDataSize);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{192, 168, 0,    9,    255, 255,  255, 255, 192, 168,
                                               0,   1,   0x01, 0x2C, 1,   0xFF, 0,   0,   0,   0}));
    EXPECT_EQ(frame[kFrameCommandClass], kSetCommand);
}

TEST_F(UsartPageFixture, AnswerFillsThePage) {
    line.replies.push_back(Answer(40000, 1));
    Click(form->SpeedButtonReadIP);
    form->OnTick();
    EXPECT_EQ(form->Edit_MYIP->text(), QStringLiteral("192.168.0.50"));
    EXPECT_EQ(form->Edit_MYMASK->text(), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(form->Edit_MYGW->text(), QStringLiteral("192.168.0.1"));
    EXPECT_EQ(form->Edit_Myuniverse->text(), QStringLiteral("32767")); // kept in range
    EXPECT_EQ(form->ComboBoxIP->currentIndex(), 1);
    EXPECT_EQ(LogLines().last(), QStringLiteral("<-设备版本2.1.0.9"));

    // A mode the list does not have leaves the list as it is.
    line.replies.push_back(Answer(5, 7));
    Click(form->SpeedButtonReadIP);
    form->OnTick();
    EXPECT_EQ(form->Edit_Myuniverse->text(), QStringLiteral("5"));
    EXPECT_EQ(form->ComboBoxIP->currentIndex(), 1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(UsartPageFixture, UnreadableUniverseIsReportedAtTheClick) {
    form->Edit_Myuniverse->setText(QStringLiteral("12x")); // pasted, past the key filter
    errors.clear();
    Click(form->SpeedButtonWriteIP);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("12x")));
    EXPECT_EQ(form->usart().SessionState(), kIdle);
}

TEST_F(UsartPageFixture, PortBoxTakesATypedPathAndTheLogCanBeCleared) {
    EXPECT_TRUE(form->ComboBoxPort->isEditable());
    form->ComboBoxPort->clearEditText();
    QTest::keyClicks(form->ComboBoxPort, QStringLiteral("/dev/pts/9"));
    Click(form->SpeedButtonReadIP);
    form->OnTick();
    EXPECT_EQ(line.trace.front(), "open /dev/pts/9");

    ASSERT_FALSE(form->Message->toPlainText().isEmpty());
    Click(form->SpeedButton10);
    EXPECT_TRUE(form->Message->toPlainText().isEmpty());
}
