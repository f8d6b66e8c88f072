// The main window as built: every control of the layout with its name, kind, default text,
// items and visibility; start-up, resize and the tick's page dispatch.

#include "common/TestWindow.h"
#include "dmx/DmxPage.h"
#include "rdm/RdmPage.h"
#include "ui/LevelGrid.h"
#include "ui/LogView.h"
#include "ui/UpDown.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// One expected control: its object name, the exact Qt class name it must report, and whether it
// starts hidden, which defaults to shown when an entry leaves it out.
struct Control {
    const char* name;
    const char* kind; // Qt class
    const char* text; // caption, box text or items joined with '|'; nullptr: not checked
    bool hidden = false;
};

// Gives a control's text as one string for comparing with the inventory: captions and titles as
// they stand, multi-line boxes with each '\n' turned into '|', and combo boxes with their items
// joined by '|'. Any other kind gives an empty string.
QString TextOf(QObject* object) {
    if (auto* w = qobject_cast<QLabel*>(object))
        return w->text();
    if (auto* w = qobject_cast<QPushButton*>(object))
        return w->text();
    if (auto* w = qobject_cast<QLineEdit*>(object))
        return w->text();
    if (auto* w = qobject_cast<QGroupBox*>(object))
        return w->title();
    if (auto* w = qobject_cast<QPlainTextEdit*>(object))
        return w->toPlainText().replace(QLatin1Char('\n'), QLatin1Char('|'));
    if (auto* w = qobject_cast<LogView*>(object))
        return w->toPlainText().replace(QLatin1Char('\n'), QLatin1Char('|'));
    // Reads every item, not only the current one, so a combo box with no items gives "" and one
    // with items "A|B" gives "A|B".
    if (auto* w = qobject_cast<QComboBox*>(object)) {
        QStringList items;
        for (int i = 0; i < w->count(); ++i)
            items << w->itemText(i);
        return items.join(QLatin1Char('|'));
    }
    return {};
}

// The whole layout, grouped by page after the shared controls. An entry with a null text gets no
// text check, and one given "" must show empty text.
const Control kInventory[] = {
    {"Label1", "QLabel", "连接IP:"},
    {"ComboBox_IP", "QComboBox", nullptr},
    {"ComboBoxSend", "QComboBox", nullptr, true},
    {"SpeedButton1", "QPushButton", "查找节点Node"},
    {"SpeedButton2", "QPushButton", "发现设备Find"},
    {"SpeedButton3", "QPushButton", "清除"},
    {"TreeView1", "QTreeWidget", nullptr},
    {"Message", "LogView", nullptr},
    {"PageControl1", "QTabWidget", nullptr},
    {"GroupBox1", "QGroupBox", "language"},
    {"Label_fernwave", "QLabel", "中文/English"},
    {"Panel1", "QFrame", nullptr},
    {"SpeedButton10", "QPushButton", ""},
    // Art-Net
    {"Label2", "QLabel", "设备MAC:"},
    {"Label3", "QLabel", "IP地址:"},
    {"Label4", "QLabel", "Mask掩码:"},
    {"Label5", "QLabel", "Universe:"},
    {"Label11", "QLabel", "Gateway网关:"},
    {"Label12", "QLabel", "IP地址类型:"},
    {"Label28", "QLabel", "A"},
    {"Label29", "QLabel", "B"},
    {"Label30", "QLabel", "C"},
    {"Label31", "QLabel", "D"},
    {"ComboBox_MAC", "QComboBox", ""},
    {"Edit_IPAddr", "QLineEdit", "2.168.1.168"},
    {"Edit_Mask", "QLineEdit", "255.0.0.0"},
    {"Edit_gateway", "QLineEdit", "2.0.0.1"},
    {"ComboBox_dhcp", "QComboBox", "static ip address|Dynamic DHCP address"},
    {"Edit_Universe1", "QLineEdit", "0"},
    {"Edit_Universe2", "QLineEdit", "1"},
    {"Edit_Universe3", "QLineEdit", "2"},
    {"Edit_Universe4", "QLineEdit", "3"},
    {"UpDownUniverse1", "UpDown", nullptr},
    {"UpDownUniverse2", "UpDown", nullptr},
    {"UpDownUniverse3", "UpDown", nullptr},
    {"UpDownUniverse4", "UpDown", nullptr},
    {"SpeedButton4", "QPushButton", "读"},
    {"SpeedButton25", "QPushButton", "写"},
    {"SpeedButton6", "QPushButton", "读IP信息"},
    {"SpeedButton7", "QPushButton", "写IP信息", true},
    {"SpeedButton71", "QPushButton", "Test Device IP"},
    {"ImageA", "QLabel", nullptr},
    {"Bevel1", "QFrame", nullptr},
    // RDM
    {"LabelUIDnum", "QLabel", "设备UID:"},
    {"Label7", "QLabel", "通道数DMX Footprint："},
    {"Label8", "QLabel", "通道模式Personality:"},
    {"Label10", "QLabel", "地址码DMX Address："},
    {"Label13", "QLabel", "设备名称Device Name："},
    {"Label14", "QLabel", "厂商Manufacturer："},
    {"Label15", "QLabel", "类别Category："},
    {"Label16", "QLabel", "型号Device MODEL："},
    {"port", "QLabel", "端口:"},
    {"ComboBox_UID", "QComboBox", ""},
    {"ComboBox_Port", "QComboBox", "A|B|C|D"},
    {"Edit_footprint", "QLineEdit", "0"},
    {"Edit_address", "QLineEdit", "1"},
    {"UpDown3", "UpDown", nullptr},
    {"ComboBox_personality", "QComboBox", ""},
    {"Edit_DeviceName", "QLineEdit", "NOVAGATE"},
    {"Edit_Manu", "QLineEdit", "FERNWAVE"},
    {"Edit_Category", "QLineEdit", "/"},
    {"Edit_Model", "QLineEdit", "/"},
    {"SpeedButton8", "QPushButton", "读Read"},
    {"SpeedButton9", "QPushButton", "写Write"},
    {"BitBtn_Identify", "QPushButton", "识别Identify"},
    {"ImageB", "QLabel", nullptr},
    // DMX
    {"ScrollBarDMX", "QScrollBar", nullptr},
    {"Label6", "QLabel", "Universe:"},
    {"Edit_dmxuni", "QLineEdit", "0"},
    {"UpDowndmxuni", "UpDown", nullptr},
    {"SpeedButton11", "QPushButton", "清除"},
    {"ListView1", "QTreeWidget", nullptr},
    {"SpeedButton_Add", "QPushButton", "添加"},
    {"SpeedButton_Delete", "QPushButton", "删除"},
    {"SpeedButton18", "QPushButton", "Run"},
    {"SpeedButton22", "QPushButton", ""},
    {"Label25", "QLabel", "渐变ms:"},
    {"Label26", "QLabel", "保持ms:"},
    {"ComboBox_Fade", "QComboBox", "100|500|1000|2000|3000|4000|5000|10000"},
    {"ComboBox_Hold", "QComboBox", "100|500|1000|2000|3000|4000|5000|10000"},
    // VIEW
    {"Label21", "QLabel", "Universe:"},
    {"Edit_viewuni", "QLineEdit", "0"},
    {"UpDownviewuni", "UpDown", nullptr},
    {"StringGrid", "LevelGrid", nullptr},
    {"LabelLevelFormat", "QLabel", "电平显示:"},
    {"ComboBoxLevelFormat", "QComboBox", "十进制|百分比|十六进制"},
    {"SpeedButton23", "QPushButton", "录制", false}, // shown: the only way to start a recording
    {"SpeedButton24", "QPushButton", "播放", true},
    {"ImageC", "QLabel", nullptr},
    // USART
    {"Label17", "QLabel", "串口Port:"},
    {"Label19", "QLabel", "IP地址类型:"},
    {"Label20", "QLabel", "IP地址:"},
    {"Label22", "QLabel", "Mask掩码:"},
    {"Label23", "QLabel", "Gateway网关:"},
    {"Label24", "QLabel", "Universe:"},
    {"ComboBoxPort", "QComboBox", nullptr},
    {"ComboBoxIP", "QComboBox", "静态IP地址|动态DHCP地址"},
    {"Edit_MYIP", "QLineEdit", "2.168.1.168"},
    {"Edit_MYMASK", "QLineEdit", "255.0.0.0"},
    {"Edit_MYGW", "QLineEdit", "2.0.0.1"},
    {"Edit_Myuniverse", "QLineEdit", "0"},
    {"UpDownMyuniverse", "UpDown", nullptr},
    {"SpeedButtonReadIP", "QPushButton", "读IP信息"},
    {"SpeedButtonWriteIP", "QPushButton", "写IP信息"},
    {"SpeedButton14", "QPushButton", "恢复出厂IP"},
    {"GroupBox2", "QGroupBox", "NOVAGATE程序升级"},
    {"Label18", "QLabel", "第三： 所有设备重新上电连接"},
    {"SpeedButton15", "QPushButton", "第一：打开文件File"},
    {"SpeedButton12", "QPushButton", "第二：发送程序更新命令"},
    {"SpeedButton13", "QPushButton", "第四：开始IAP更新程序"},
    {"SavePatch", "QPushButton", ""},
    {"ProgressBarIAP", "QProgressBar", nullptr},
    // IAP
    {"Label27", "QLabel", "IAP起始标记25位"},
    {"EditIAP", "QLineEdit", "TALVEN-MARK7 LOADER-ON Q3"},
    {"SpeedButton16", "QPushButton", "打开文件 OPEN "},
    {"SpeedButton17", "QPushButton", ""},
    {"SpeedButton19", "QPushButton", "开始 IAP"},
    {"ComboBoxSpeed", "QComboBox",
     "速度 Speed5|速度 Speed4|速度 Speed3|速度 Speed2|速度 Speed1|速度 Speed0"},
    {"ProgressBarNetIAP", "QProgressBar", nullptr},
    {"Memo1", "QPlainTextEdit",
     "请打开烧录文件 ->|按中间大键等待复位灯具 ->|按开始IAP按钮 ->|下载速度可调  ->"},
    {"SpeedButtonSave", "QPushButton", ""},
    {"NMUDP1", "UdpEndpoint", nullptr},
};

} // namespace

// Each inventory entry is looked up by object name anywhere under the window, so one wrong name
// stops the test at that entry through ASSERT_NE.
TEST(MainWindow, EveryControlOfTheLayoutExistsWithItsKindTextAndVisibility) {
    TestWindow w;
    for (const Control& c : kInventory) {
        QObject* object = w->findChild<QObject*>(QLatin1String(c.name));
        ASSERT_NE(object, nullptr) << c.name;
        // The class name is compared exactly, so a control built as a subclass of the listed kind
        // fails here.
        EXPECT_STREQ(object->metaObject()->className(), c.kind) << c.name;
        if (c.text) {
            EXPECT_EQ(TextOf(object), QString::fromUtf8(c.text)) << c.name;
        }
        // Objects that are not widgets have no visibility, so they get only the name, kind and
        // text checks.
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            EXPECT_EQ(widget->isHidden(), c.hidden) << c.name;
        }
    }
    // The twelve faders and their two labels are numbered 1 to 12 rather than listed, so
    // "ScrollBar7" pairs with "Label_D7" and "Label_C7".
    for (int i = 1; i <= 12; ++i) {
        const QString n = QString::number(i);
        auto* fader = w->findChild<QScrollBar*>(QStringLiteral("ScrollBar") + n);
        ASSERT_NE(fader, nullptr) << i;
        EXPECT_EQ(fader->orientation(), Qt::Vertical);
        EXPECT_EQ(fader->maximum(), 255);
        EXPECT_EQ(fader->value(), 255) << "start-up sets every fader to 255";
        EXPECT_NE(w->findChild<QLabel*>(QStringLiteral("Label_D") + n), nullptr);
        EXPECT_NE(w->findChild<QLabel*>(QStringLiteral("Label_C") + n), nullptr);
    }
}

// Checks the spin boxes' ranges, start positions and directions, and that none of them wraps, then
// the page tabs and the selections each combo box starts on.
TEST(MainWindow, LimitsPagesAndStartUpSelections) {
    TestWindow w;
    struct Spin {
        UpDown* spin;
        int minimum, maximum, position;
        Qt::Orientation orientation;
    };
    // Only the first and fourth universe spins of the Art-Net page are listed; they bound the
    // array from both ends.
    const Spin spins[] = {
        {w->UpDownUniverse[0], 0, 32767, 0, Qt::Vertical},
        {w->UpDownUniverse[3], 0, 32767, 0, Qt::Vertical},
        {w->UpDown3, 1, 512, 1, Qt::Horizontal},
        {w->UpDowndmxuni, 0, 32767, 0, Qt::Horizontal},
        {w->UpDownviewuni, 0, 32767, 0, Qt::Horizontal},
        {w->UpDownMyuniverse, 0, 32767, 0, Qt::Horizontal},
    };
    for (const Spin& s : spins) {
        EXPECT_EQ(s.spin->minimum(), s.minimum) << s.spin->objectName().toStdString();
        EXPECT_EQ(s.spin->maximum(), s.maximum) << s.spin->objectName().toStdString();
        EXPECT_EQ(s.spin->position(), s.position) << s.spin->objectName().toStdString();
        EXPECT_EQ(s.spin->orientation(), s.orientation);
        EXPECT_FALSE(s.spin->wrap());
    }
    EXPECT_EQ(w->ScrollBarDMX->maximum(), 500);
    EXPECT_EQ(w->ProgressBarIAP->maximum(), 100);
    EXPECT_EQ(w->ProgressBarNetIAP->maximum(), 100);

    const QStringList pages = {"Art-Net", "RDM", "DMX", "VIEW", "USART", "IAP"};
    ASSERT_EQ(w->PageControl1->count(), 6);
    // The tab titles are checked in order, so a page moved to another index fails here even when
    // all six titles are present.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w->PageControl1->tabText(i), pages[i]);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet2) << "opens on the RDM page";
    // The language step runs on every start; without a language file its default caption.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("NOVAGATE V2.0.0"));

    EXPECT_EQ(w->ComboBox_dhcp->currentIndex(), 0);
    EXPECT_EQ(w->ComboBoxIP->currentIndex(), 0);
    EXPECT_EQ(w->ComboBox_Port->currentIndex(), 0);
    // Fade, hold and speed are checked by text, so reordering the items fails here even when the
    // index stays the same.
    EXPECT_EQ(w->ComboBox_Fade->currentText(), QStringLiteral("1000"));
    EXPECT_EQ(w->ComboBox_Hold->currentText(), QStringLiteral("1000"));
    EXPECT_EQ(w->ComboBoxSpeed->currentText(), QStringLiteral("速度 Speed3"));
    // The log starts with the row "Message" before any start-up line is added.
    EXPECT_EQ(w.LogLines().first(), QStringLiteral("Message"));
}

// Row 0 of the grid holds the column numbers 1 to 16 and column 0 the first channel of each row,
// which steps by 16: row 2 gives 17, and row 32 gives 16 × 31 + 1 = 497. Level cells start at "0"
// and the corner stays empty.
TEST(MainWindow, GridAndSceneListArePreparedAtStartUp) {
    TestWindow w;
    LevelGrid* grid = w->StringGrid;
    ASSERT_EQ(grid->rowCount(), 33);
    ASSERT_EQ(grid->columnCount(), 17);
    EXPECT_EQ(grid->CellText(0, 1), QStringLiteral("1"));
    EXPECT_EQ(grid->CellText(0, 16), QStringLiteral("16"));
    EXPECT_EQ(grid->CellText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(grid->CellText(2, 0), QStringLiteral("17"));
    EXPECT_EQ(grid->CellText(32, 0), QStringLiteral("497"));
    EXPECT_EQ(grid->CellText(32, 16), QStringLiteral("0"));
    EXPECT_EQ(grid->CellText(0, 0), QString());

    ASSERT_EQ(w->ListView1->columnCount(), 3);
    const QTreeWidgetItem* header = w->ListView1->headerItem();
    EXPECT_EQ(header->text(0), QStringLiteral("Scene"));
    EXPECT_EQ(header->text(1), QStringLiteral("Fade"));
    EXPECT_EQ(header->text(2), QStringLiteral("Hold"));
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);
}

// Each label that describes a box must have a buddy; labels named from the faders or images, the
// instruction label and unnamed labels are skipped by name.
TEST(MainWindow, EveryLabelNamesItsBoxAndTextlessControlsHaveAccessibleNames) {
    TestWindow w;
    for (QLabel* label : w->findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (name.startsWith(QLatin1String("Label_")) || name.startsWith(QLatin1String("Image")) ||
            name == QLatin1String("Label18") || name.isEmpty())
            continue; // fader numbers, pictures and the instruction text name no box
        EXPECT_NE(label->buddy(), nullptr) << name.toStdString();
    }
    // These controls show no caption, so a screen reader depends on their accessible names; both
    // ends of the fader row are included.
    const char* textless[] = {"ScrollBar1", "ScrollBar12",   "ScrollBarDMX",    "UpDownUniverse1",
                              "UpDown3",    "UpDowndmxuni",  "UpDownviewuni",   "UpDownMyuniverse",
                              "Message",    "StringGrid",    "SpeedButton10",   "SpeedButton22",
                              "SavePatch",  "SpeedButton17", "SpeedButtonSave", "ImageB"};
    for (const char* name : textless) {
        auto* widget = w->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << name;
    }
}

// Three start-ups that each use their own window: no show file in the default data folder, an
// empty one, and one 100 bytes larger than the buffer.
TEST(StartUp, ShowFileAbsentEmptyAndLargerThanTheBuffer) {
    {
        TestWindow w;
        EXPECT_TRUE(w.LogLines().filter(QStringLiteral("Configuration Rows:")).isEmpty());
        EXPECT_TRUE(w.LogLines().filter(QStringLiteral("Fail to Open")).isEmpty());
    }
    {
        QTemporaryDir dir;
        // Creates an empty file; the temporary QFile closes it when the statement ends.
        QFile(dir.filePath(QStringLiteral("fernwave.show"))).open(QIODevice::WriteOnly);
        TForm1::Options o;
        o.dataDir = dir.path();
        TestWindow w(o);
        EXPECT_TRUE(w.LogLines().contains(QStringLiteral("Configuration Rows:0")));
    }
    {
        QTemporaryDir dir;
        QFile big(dir.filePath(QStringLiteral("fernwave.show")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Fills the file with 0x01 bytes so that its length, not its content, is what the start-up
        // reads.
        big.write(QByteArray(TForm1::kShowFileBufferSize + 100, '\x01'));
        big.close();
        TForm1::Options o;
        o.dataDir = dir.path();
        TestWindow w(o);
        const QStringList lines = w.LogLines();
        EXPECT_TRUE(lines.contains(QStringLiteral("Configuration Rows:1048676")));
        EXPECT_TRUE(lines.filter(QStringLiteral("only the first 1048576 bytes")).size() == 1);
        EXPECT_EQ(w->showFileBuffer.size(), TForm1::kShowFileBufferSize);
    }
}

// A folder takes the show file's name, so opening it fails. Start-up must log the failure and go
// on.
TEST(StartUp, UnreadableShowFileLogsAndStartUpGoesOn) {
    QTemporaryDir dir;
    // A folder of that name exists but cannot be read as a file, even by root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("fernwave.show")));
    TForm1::Options o;
    o.dataDir = dir.path();
    TestWindow w(o);
    EXPECT_TRUE(w.LogLines().contains(QStringLiteral("Fail to Open File!!!")));
    // Index 2 is "速度 Speed3", the speed that start-up selects, so start-up got as far as setting
    // the speed.
    EXPECT_EQ(w->ComboBoxSpeed->currentIndex(), 2) << "the steps before it ran";
}

// Runs the built program with every variable that points Qt at a display removed. It must exit
// normally with a nonzero code and explain why in a single line on standard error.
TEST(StartUp, WithoutADisplayTheProgramSaysSoAndExitsWithAnError) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../novagate");
    // The program is looked for one folder above the test binary; if it is missing, the test is
    // skipped instead of failing.
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "program not built beside the tests";
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(program, {});
    // Waits at most 20 seconds; a program that hangs without a display fails the test here.
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "no abort";
    EXPECT_NE(process.exitCode(), 0);
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardError()).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("no display"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("xvfb-run"))) << lines[0].toStdString();
}

TEST(Resize, GridAndSceneListColumnsFollowTheirWidth) {
    TestWindow w;
    // Resize events reach a widget only while its page is shown.
    w->PageControl1->setCurrentWidget(w->TabSheet4);
    // All 17 columns fill the grid's inner width (frame and vertical bar taken off).
    const auto columnsFill = [&w](int width) {
        w->StringGrid->resize(width, 300);
        const int inner = w->StringGrid->maximumViewportSize().width() -
                          w->StringGrid->verticalScrollBar()->sizeHint().width();
        int total = 0;
        for (int c = 0; c < 17; ++c)
            total += w->StringGrid->columnWidth(c);
        EXPECT_LE(total, inner) << width;
        EXPECT_GT(total, inner - 17) << width;
    };
    // Checks a width of 597 pixels (17 × 35 + 2) and twice that, then records column 5 at 597 to
    // compare with after the scene list changes.
    columnsFill(17 * 35 + 2);
    columnsFill((17 * 35 + 2) * 2);
    const int gridBefore = [&w] {
        w->StringGrid->resize(17 * 35 + 2, 300);
        return w->StringGrid->columnWidth(5);
    }();

    w->PageControl1->setCurrentWidget(w->TabSheet3);
    w->ListView1->resize(240, 100);
    const int listBefore = w->ListView1->columnWidth(1);
    // Doubling the list's width doubles every column: columns 0 and 2 afterwards match column 1
    // before times two, which also shows that the three columns share the width equally.
    w->ListView1->resize(480, 100);
    EXPECT_NEAR(w->ListView1->columnWidth(0), listBefore * 2, 1);
    EXPECT_NEAR(w->ListView1->columnWidth(2), listBefore * 2, 1);

    // After the scene list's column count changes, the grid must still spread its columns as
    // before.
    w->ListView1->setColumnCount(1);
    w->PageControl1->setCurrentWidget(w->TabSheet4);
    w->StringGrid->resize(17 * 35 + 2, 300);
    EXPECT_NEAR(w->StringGrid->columnWidth(5), gridBefore, 1) << "grid still follows";
}

// TimerId 0 means no timer is running; a second CreateTimer keeps the same id instead of starting
// another timer, and DestroyTimer puts it back to 0.
TEST(Tick, CreateTimerTwiceRunsOneTimerAndDestroyStopsIt) {
    TestWindow w;
    EXPECT_EQ(w->TimerId, 0u);
    ASSERT_TRUE(w->CreateTimer());
    const std::uint32_t id = w->TimerId;
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(w->CreateTimer());
    EXPECT_EQ(w->TimerId, id);
    w->DestroyTimer();
    EXPECT_EQ(w->TimerId, 0u);
}

// Runs 7 ticks on the RDM page, then 40 on four other pages; the sweep's index and tick count must
// not move while another page is shown.
TEST(Tick, SweepsRunOnlyOnTheRdmPageAndResumeWhenItIsShownAgain) {
    TestWindow w;
    w->ComboBox_UID->addItems({"a", "b", "c"});
    w->rdm().sweeps.DeviceInfoSweep.rounds = 2;
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    for (int i = 0; i < 7; ++i)
        w->OnTick();
    const auto index = w->rdm().sweeps.DeviceInfoSweep.index;
    const auto ticks = w->rdm().sweeps.DeviceInfoSweep.tickCount;
    for (QWidget* page : {w->TabSheet1, w->TabSheet4, w->TabSheet5, w->TabSheet6}) {
        w->PageControl1->setCurrentWidget(page);
        for (int i = 0; i < 10; ++i)
            w->OnTick();
    }
    EXPECT_EQ(w->rdm().sweeps.DeviceInfoSweep.index, index);
    EXPECT_EQ(w->rdm().sweeps.DeviceInfoSweep.tickCount, ticks);
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    int remaining = 0;
    // Ticks until the two rounds over the three UIDs are done; the 100-tick cap keeps a sweep that
    // never ends from looping forever.
    while (w->rdm().sweeps.DeviceInfoSweep.rounds != 0 && remaining < 100) {
        w->OnTick();
        ++remaining;
    }
    // The 7 ticks before the break plus those after it must add up to the 27 ticks an
    // uninterrupted sweep takes, so the ticks on other pages counted for nothing.
    EXPECT_EQ(7 + remaining, 27) << "the interrupted sweep takes as long as an uninterrupted one";
}

TEST(Send, AFailedSendFromAClickReachesTheErrorDisplay) {
    TestWindow w;
    // The broadcast box is empty (no adapter listed), so every send fails.
    w->ComboBoxSend->clear();
    auto& link = w->link();
    // Builds a DMX packet into the link's send buffer and keeps its length n, so that only the
    // send itself can fail.
    const std::size_t n = artnet::BuildArtDmxLayout(link.Tx(), artnet::OpDmx, 0, 0, {});
    const QStringList before = w.LogLines();
    // A send made from a button throws rather than writing to the log.
    EXPECT_THROW(w->SendArtNetPacket(QString(), n), std::runtime_error);
    EXPECT_EQ(w.LogLines(), before) << "a click's failure goes to the error display";
}

TEST(Tick, AFailedSendIsLoggedOnceUntilASendWorksAgainAndTheTickGoesOn) {
    TestWindow w;
    // Broadcast mode sends to the address in ComboBoxSend, which is cleared two lines later so
    // that every tick's send fails.
    w->dmx().SendMode = dmx::DmxSendMode::Broadcast;
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    w->dmx().StartOutput();
    w->ComboBoxSend->clear(); // no broadcast address: every send fails
    // Counts the log rows that contain " failed: ", which are the logged send failures.
    const auto failures = [&] { return w.LogLines().filter(QStringLiteral(" failed: ")).size(); };
    const std::uint8_t sequence = w->link().ArtDmxSequence;
    for (int i = 0; i < 5; ++i)
        w->OnTick();
    EXPECT_EQ(failures(), 1);
    // The sequence number is compared as an 8-bit value, so it wraps: 254 + 5 gives 3. Each tick
    // advanced it even though its send failed.
    EXPECT_EQ(w->link().ArtDmxSequence, static_cast<std::uint8_t>(sequence + 5))
        << "every tick still ran its job";
    EXPECT_TRUE(w.errors.isEmpty()) << "the tick shows no message box";

    // One working send resets the logging; the next two failing ticks then add just one row, which
    // brings the total to 2.
    w->ComboBoxSend->addItem(QStringLiteral("127.0.0.1"));
    w->OnTick();
    w->ComboBoxSend->clear();
    w->OnTick();
    w->OnTick();
    EXPECT_EQ(failures(), 2) << "logged again after a send had worked";
}
