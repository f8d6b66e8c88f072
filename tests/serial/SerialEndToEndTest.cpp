// The USART page against the simulator's serial node, through a pseudo-terminal pair and the
// real port adapter. A pseudo-terminal carries bytes only: the mark and space parity, the
// 250000 baud rate and the break's timing are not visible here and are not tested.

#include "serial/UsartPage.h"

#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "firmware/FileDialogs.h"
#include "firmware/FirmwareImage.h"
#include "firmware/IapPage.h"
#include "sim/SerialNode.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>

namespace {

class SerialEndToEnd : public ::testing::Test {
protected:
    sim::SerialNodeSim node;
    TestWindow w;
    TForm1* form = w.form.get();

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(node.Start(&error)) << error;
        form->ComboBoxPort->setEditText(QString::fromStdString(node.PortPath()));
        form->PageControl1->setCurrentWidget(form->TabSheet5);
    }

    // One exchange: the click, then the tick that performs it. The node answers within the
    // 60 ms window unless the machine stalls its thread; then the exchange is repeated, as a
    // user would, a few times.
    void Exchange(QPushButton* button) {
        const int before = node.FramesAnswered();
        for (int attempt = 0; attempt < 5; ++attempt) {
            const qsizetype logBefore = LogLines().size();
            QTest::mouseClick(button, Qt::LeftButton);
            form->OnTick();
            ASSERT_EQ(form->usart().SessionState(), 0);
            if (node.FramesAnswered() > before && LogLines().size() > logBefore + 4)
                return;
        }
        FAIL() << "no answer from the node";
    }

    QStringList LogLines() const { return w.LogLines(); }
};

} // namespace

TEST_F(SerialEndToEnd, ReadWriteAndFactoryReset) {
    sim::SerialNodeSettings settings;
    settings.ip = {10, 0, 0, 99};
    settings.universe = 21;
    settings.ipMode = 1;
    settings.version = {3, 2, 1, 0};
    node.SetSettings(settings);

    Exchange(form->SpeedButtonReadIP);
    EXPECT_EQ(form->Edit_MYIP->text(), QStringLiteral("10.0.0.99"));
    EXPECT_EQ(form->Edit_Myuniverse->text(), QStringLiteral("21"));
    EXPECT_EQ(form->ComboBoxIP->currentIndex(), 1);
    const QStringList read = LogLines();
    EXPECT_TRUE(read.contains(QStringLiteral("->Send length:46 CMD:0x20 PID:0x8685")));
    EXPECT_TRUE(read.contains(QStringLiteral("<-Receive length:47 CMD:0x21 PID:0x8685")));
    EXPECT_EQ(read.last(), QStringLiteral("<-设备版本3.2.1.0"));

    form->Edit_MYIP->setText(QStringLiteral("192.168.5.6"));
    form->Edit_MYMASK->setText(QStringLiteral("255.255.255.0"));
    form->Edit_MYGW->setText(QStringLiteral("192.168.5.1"));
    form->Edit_Myuniverse->setText(QStringLiteral("300"));
    form->ComboBoxIP->setCurrentIndex(0);
    Exchange(form->SpeedButtonWriteIP);
    const sim::SerialNodeSettings written = node.Settings();
    EXPECT_EQ(written.ip, (std::array<std::uint8_t, 4>{192, 168, 5, 6}));
    EXPECT_EQ(written.mask, (std::array<std::uint8_t, 4>{255, 255, 255, 0}));
    EXPECT_EQ(written.gateway, (std::array<std::uint8_t, 4>{192, 168, 5, 1}));
    EXPECT_EQ(written.universe, 300);
    EXPECT_EQ(written.ipMode, 0);
    EXPECT_TRUE(LogLines().contains(QStringLiteral("<-Receive length:47 CMD:0x31 PID:0x8685")));

    Exchange(form->SpeedButton14);
    const sim::SerialNodeSettings factory = sim::SerialNodeSettings{};
    EXPECT_EQ(node.Settings().ip, factory.ip);
    EXPECT_EQ(form->Edit_MYIP->text(), QStringLiteral("2.0.0.10")); // the answer shows it
    EXPECT_EQ(form->Edit_Myuniverse->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.errors.isEmpty());
}

TEST_F(SerialEndToEnd, MissingPortIsReportedAndLeavesTheSessionIdle) {
    form->ComboBoxPort->setEditText(QStringLiteral("/dev/novagate-no-such-port"));
    QTest::mouseClick(form->SpeedButtonReadIP, Qt::LeftButton);
    form->OnTick();
    const QStringList lines = LogLines();
    const qsizetype at = lines.indexOf(QStringLiteral("串口/dev/novagate-no-such-port"));
    ASSERT_GE(at, 0);
    ASSERT_GT(lines.size(), at + 1);
    EXPECT_EQ(lines[at + 1], QStringLiteral("打开失败"));
    EXPECT_EQ(form->usart().SessionState(), 0);
}

TEST_F(SerialEndToEnd, UpdateWithAScrambledImage) {
    // A ".wd" file holds the scrambled image; the node must end up with the plain one.
    std::vector<std::uint8_t> plain(5000);
    std::iota(plain.begin(), plain.end(), std::uint8_t{1});
    std::vector<std::uint8_t> scrambled = plain;
    firmware::ImageScramble(scrambled);
    const QString path = w.dir.filePath(QStringLiteral("fernwave.wd"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(scrambled.data()),
               static_cast<qint64>(scrambled.size()));
    file.close();
    auto dialogs = std::make_unique<ScriptedFileDialogs>();
    dialogs->openAnswers.push_back({path});
    form->iap().SetFileDialogs(std::move(dialogs));

    form->SpeedButton15->click();
    form->SpeedButton12->click();
    for (int tick = 0; tick < 3; ++tick) // open, then the marker twice
        form->OnTick();
    ASSERT_EQ(form->usart().SessionState(), 3);
    form->SpeedButton13->click();
    int ticks = 0;
    while (form->usart().SessionState() != 0 && ticks < 1000) {
        form->OnTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 1 + 20 + 2); // header, ceil(5004 / 256) blocks, finish
    EXPECT_EQ(LogLines().last(), QStringLiteral("IAP在线升级下载完成"));
    EXPECT_EQ(form->ProgressBarIAP->value(), 100);

    // The node reads on its own thread: give it time to take the last block.
    sim::SerialLoaderReport loader = node.Loader();
    for (int i = 0; i < 500 && !loader.complete; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        loader = node.Loader();
    }
    ASSERT_TRUE(loader.complete);
    EXPECT_GE(loader.markersSeen, 2);
    EXPECT_EQ(loader.length, 5000u);
    EXPECT_TRUE(loader.crcMatches);
    EXPECT_EQ(loader.image, plain);
}
