#include "serial/UsartPage.h"
#include "ui/LogView.h"

#include "ScriptedSerialLine.h"
#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "firmware/FileDialogs.h"
#include "firmware/IapPage.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace serial;

namespace {

class UsartPageFixture : public ::testing::Test {
protected:
    serialtest::ScriptedSerialLine line; // outlives the window that uses it
    TestWindow w;
    TForm1* form = w.form.get();
    QStringList& errors = w.errors;
    ScriptedFileDialogs* dialogs = nullptr;

    void SetUp() override {
        ASSERT_TRUE(form->usart().UseSerialLine(line));
        form->ComboBoxPort->setEditText(QStringLiteral("/dev/ttyFAKE0"));
        form->PageControl1->setCurrentWidget(form->TabSheet5);
        auto scripted = std::make_unique<ScriptedFileDialogs>();
        dialogs = scripted.get();
        form->iap().SetFileDialogs(std::move(scripted));
    }

    QStringList LogLines() const { return w.LogLines(); }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Chooses a serial image file of `size` bytes through the first button.
    void ChooseImage(const QString& name, std::size_t size) {
        const QString path = w.dir.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(static_cast<qsizetype>(size), '\x5A'));
        file.close();
        dialogs->openAnswers.push_back({path});
        Click(form->SpeedButton15);
    }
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

TEST_F(UsartPageFixture, UpdateNeedsAnImageAndTheLoaderWait) {
    Click(form->SpeedButton12); // no file chosen
    EXPECT_EQ(LogLines().last(), QStringLiteral("未打开下载文件"));
    Click(form->SpeedButton13);
    EXPECT_EQ(LogLines().last(), QStringLiteral("未发送程序更新命令"));
    EXPECT_EQ(form->usart().SessionState(), kIdle);
    EXPECT_TRUE(line.trace.empty());

    ChooseImage(QStringLiteral("fernwave.bin"), 0); // never an image of length 0
    Click(form->SpeedButton12);
    EXPECT_EQ(LogLines().last(), QStringLiteral("未打开下载文件"));
    EXPECT_EQ(form->usart().SessionState(), kIdle);
}

TEST_F(UsartPageFixture, SerialUpdateRunsOnTheTick) {
    ChooseImage(QStringLiteral("fernwave.bin"), 1000);
    Click(form->SpeedButton12);
    ASSERT_EQ(form->usart().SessionState(), kOpenForUpdate);
    form->OnTick();
    ASSERT_EQ(form->usart().SessionState(), kLoaderWait);
    Click(form->SpeedButton12); // pressed again: the way out of the wait
    EXPECT_EQ(form->usart().SessionState(), kIdle);
    EXPECT_EQ(line.trace.back(), "close");
    EXPECT_EQ(LogLines().last(), QStringLiteral("Loader wait ended: the serial port is closed"));

    Click(form->SpeedButton12);
    form->OnTick();
    ASSERT_EQ(form->usart().SessionState(), kLoaderWait);
    form->OnTick();
    Click(form->SpeedButton13);
    EXPECT_EQ(form->usart().SessionState(), kSendHeader);
    EXPECT_EQ(LogLines().last(), QStringLiteral("Sending ") + w.dir.filePath("fernwave.bin") +
                                     QStringLiteral(": 1000 bytes and the 4-byte CRC"));

    form->OnTick(); // header
    EXPECT_EQ(LogLines().last(), QStringLiteral("开始下载程序 长度:1000"));
    Click(form->SpeedButton13);
    EXPECT_EQ(LogLines().last(), QStringLiteral("未发送程序更新命令"));
    // Another image now would send the rest of a different one.
    const auto& slot = form->iap().image()[firmware::kSerialSlot];
    ChooseImage(QStringLiteral("other.bin"), 64);
    Click(form->SpeedButton12);
    EXPECT_EQ(slot.length, 1000);

    int ticks = 0;
    while (form->usart().SessionState() != kIdle && ticks < 100) {
        form->OnTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 4 + 2);
    EXPECT_EQ(form->ProgressBarIAP->value(), 100);
    EXPECT_EQ(LogLines().last(), QStringLiteral("IAP在线升级下载完成"));
    ASSERT_EQ(line.blocks.size(), 1u + 1u + 4u); // marker, header, four blocks
    EXPECT_EQ(line.blocks[1], (std::vector<std::uint8_t>{0x3A, 0x00, 0x00, 0x03, 0xE8, 0x25}));
    EXPECT_EQ(line.blocks[2],
              std::vector<std::uint8_t>(slot.data.begin(), slot.data.begin() + 256));
    EXPECT_EQ(line.trace.back(), "close");
}
