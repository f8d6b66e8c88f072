// The USART page against the simulator's serial node, through a pseudo-terminal pair and the
// real port adapter. A pseudo-terminal carries bytes only: the mark and space parity, the
// 250000 baud rate and the break's timing are not visible here and are not tested.

#include "serial/UsartPage.h"

#include "app/TForm1.h"
#include "sim/SerialNode.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct SerialEndToEnd : ::testing::Test {
    QTemporaryDir dir;
    sim::SerialNodeSim node;
    std::unique_ptr<TForm1> form;
    QStringList errors;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(node.Start(&error)) << error;
        TForm1::Options o;
        o.localPort = 0;
        o.programDir = dir.path();
        o.dataDir = dir.path();
        o.startTick = false;
        form = std::make_unique<TForm1>(o);
        form->errorDisplay = [this](const QString& m) { errors << m; };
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
        FAIL() << "no answer from the node\n" << form->Message->toPlainText().toStdString();
    }

    QStringList LogLines() const { return form->Message->toPlainText().split(QLatin1Char('\n')); }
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
    EXPECT_TRUE(errors.isEmpty());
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
