// The VIEW page: ArtDmx of the chosen universe into the frame and the grid; recording.

#include "DmxFixture.h"

#include "ui/LevelGrid.h"
#include "ui/UpDown.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

using dmxtest::ArtDmxDatagram;
using dmxtest::DmxFixture;
using dmxtest::Levels;

// Every test starts on the VIEW page, with the run's first datagram already received.
class Monitor : public DmxFixture {
protected:
    void SetUp() override {
        DmxFixture::SetUp();
        ShowPage(form->TabSheet4);
        // A one-byte datagram is enough to trigger the banner, so its lines are out of the way
        // before any test counts log lines.
        Receive({0}); // the first datagram of the run brings the banner lines
        // Remembers how many log lines the banner took, so that later lines can be told apart from
        // it.
        logStart = LogLines().size();
    }
    // FlushScreen first, so that levels the window still holds back reach the grid before the cell
    // is read. Each grid row holds 16 channels, and row 0 and column 0 are left out. Channel 17
    // (index 16) maps to row 2, column 1; channel 512 (index 511) maps to row 32, column 16.
    QString Cell(int channel) { // 1-based DMX channel
        form->FlushScreen();
        const int index = channel - 1;
        return form->StringGrid->CellText(index / 16 + 1, index % 16 + 1);
    }
    // A file that cannot be opened reads as empty, so a recording that has not yet taken the
    // file's place gives zero bytes.
    QByteArray RecordingBytes() {
        QFile file(form->DataFile(QStringLiteral("fernwave.dmx")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Universe 300 is Net 1 and SubUni 44, since 1·256 + 44 = 300. Only OpDmx on exactly that universe
// reaches the frame, the grid and the log.
TEST_F(Monitor, ShowsTheChosenUniverseOnly) {
    form->Edit_viewuni->setText(QStringLiteral("300"));
    // The log line carries the sender's address and the packet's sequence, 7 here.
    Receive(ArtDmxDatagram(0x5000, 7, 44, 1, Levels(1)), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(LastLog(), QStringLiteral("Receive from IP192.168.1.20 OpDmx:7"));
    EXPECT_EQ(page().DmxOutputFrame[0], 1);
    EXPECT_EQ(Cell(1), QStringLiteral("1"));
    EXPECT_EQ(Cell(17), QStringLiteral("17"));
    EXPECT_EQ(Cell(512), QStringLiteral("0")); // (1 + 511) mod 256

    const qsizetype lines = LogLines().size();
    const struct {
        std::uint16_t opcode;
        std::uint8_t subUni, net;
    } dropped[] = {{0x5000, 44, 0}, {0x5000, 45, 1}, {0x5100, 44, 1}};
    for (const auto& d : dropped)
        Receive(ArtDmxDatagram(d.opcode, 8, d.subUni, d.net, Levels(100)));
    // A dropped packet leaves no log line either.
    EXPECT_EQ(LogLines().size(), lines);
    EXPECT_EQ(page().DmxOutputFrame[0], 1);
    EXPECT_EQ(Cell(1), QStringLiteral("1"));

    // The top bit of Net is not part of the universe.
    Receive(ArtDmxDatagram(0x5000, 9, 44, 0x81, Levels(50)));
    // Net 0x81 with its top bit cleared is 1, so this packet is on universe 300 again and its
    // levels land.
    EXPECT_EQ(Cell(1), QStringLiteral("50"));
}

// TabSheet3 is the DMX page. On it and on TabSheet1 received ArtDmx changes neither the frame nor
// the grid.
TEST_F(Monitor, IgnoresArtDmxOnOtherPages) {
    for (QWidget* tab : {form->TabSheet3, form->TabSheet1}) {
        ShowPage(tab);
        Receive(ArtDmxDatagram(0x5000, 1, 0, 0, Levels(9)));
    }
    EXPECT_EQ(page().DmxOutputFrame, dmx::DmxFrame{});
    EXPECT_EQ(Cell(1), QStringLiteral("0"));
}

// The second packet carries only 24 channels, so channels 25 to 512 keep the 200 from the first
// packet, in the grid and in the frame alike.
TEST_F(Monitor, ShortArtDmxLeavesTheRestAsItWas) {
    Receive(ArtDmxDatagram(0x5000, 1, 0, 0, std::vector<std::uint8_t>(512, 200)));
    Receive(ArtDmxDatagram(0x5000, 2, 0, 0, std::vector<std::uint8_t>(24, 5)));
    EXPECT_EQ(Cell(24), QStringLiteral("5"));
    EXPECT_EQ(Cell(25), QStringLiteral("200"));
    EXPECT_EQ(page().DmxOutputFrame[511], 200);
}

// After the universe box moves to 5, packets for universe 0 are dropped and the grid keeps its old
// levels. Only a packet with SubUni 5 replaces them.
TEST_F(Monitor, NewUniverseKeepsTheGridUntilItsFirstPacket) {
    Receive(ArtDmxDatagram(0x5000, 1, 0, 0, Levels(30)));
    form->Edit_viewuni->setText(QStringLiteral("5"));
    EXPECT_EQ(Cell(1), QStringLiteral("30"));
    Receive(ArtDmxDatagram(0x5000, 1, 0, 0, Levels(40)));
    EXPECT_EQ(Cell(1), QStringLiteral("30"));
    Receive(ArtDmxDatagram(0x5000, 1, 5, 0, Levels(40)));
    EXPECT_EQ(Cell(1), QStringLiteral("40"));
}

// The cell is read without FlushScreen, so only the tick can have put the new level there; each of
// the 29 levels must show after its own tick.
TEST_F(Monitor, CellsFollowEveryTickWhileLevelsKeepComing) {
    ASSERT_TRUE(form->CreateTimer());
    auto shown = [&] { return form->StringGrid->CellText(1, 1); };
    for (std::uint8_t level = 11; level < 40; ++level) {
        Receive(ArtDmxDatagram(0x5000, 1, 0, 0, Levels(level)));
        form->TickTimerFired();
        ASSERT_EQ(shown(), QString::number(level)) << "no tick is left out, however many came";
    }
    form->DestroyTimer();
}

// 32767 is the highest universe the box takes. Next at the top stays there, and Previous moves
// both the text and the UpDown position.
TEST_F(Monitor, UniverseBoxClampsAndPastedTextKeepsTheLastUniverse) {
    form->Edit_viewuni->setText(QStringLiteral("40000"));
    EXPECT_EQ(form->Edit_viewuni->text(), QStringLiteral("32767"));
    form->UpDownviewuni->press(UpDown::Button::Next);
    EXPECT_EQ(form->Edit_viewuni->text(), QStringLiteral("32767"));
    form->UpDownviewuni->press(UpDown::Button::Previous);
    EXPECT_EQ(form->Edit_viewuni->text(), QStringLiteral("32766"));
    EXPECT_EQ(form->UpDownviewuni->position(), 32766);
    EXPECT_TRUE(errors.isEmpty());

    // Text that is not a number raises one error and keeps the last valid universe, 32766
    // (0x7F·256 + 0xFE). Packets on that universe still land, and the error is not raised again
    // for each of them.
    form->Edit_viewuni->setText(QStringLiteral("x1"));
    EXPECT_EQ(errors.size(), 1);
    Receive(ArtDmxDatagram(0x5000, 1, 0xFE, 0x7F, Levels(60)));
    Receive(ArtDmxDatagram(0x5000, 1, 0xFE, 0x7F, Levels(61)));
    EXPECT_EQ(errors.size(), 1); // not once per packet
    EXPECT_EQ(Cell(1), QStringLiteral("61"));
}

// A level received on the VIEW page becomes the level the DMX page sends.
TEST_F(Monitor, ReceivedLevelsAreWhatTheDmxPageSendsNext) {
    Receive(ArtDmxDatagram(0x5000, 1, 0, 0, Levels(77)));
    StartOutput();
    form->OnTick();
    const auto packet = NextSent();
    ASSERT_TRUE(packet);
    const std::vector<std::uint8_t> levels = Levels(77);
    // The ArtDmx header is 18 bytes, with the length in bytes 16 and 17, so the 512 levels start
    // at offset 18.
    EXPECT_EQ(packet->mid(18), QByteArray(reinterpret_cast<const char*>(levels.data()), 512));
}

// The record button sits on the VIEW page with its record caption.
TEST_F(Monitor, RecordButtonIsOnTheViewPage) {
    EXPECT_TRUE(form->SpeedButton23->isVisible());
    EXPECT_EQ(form->SpeedButton23->text(), QStringLiteral("录制"));
}

// An older file is put where the recording goes, to show that the recording replaces it rather
// than adding to it.
TEST_F(Monitor, RecordingWritesEveryUniverseByteExact) {
    QFile old(dir.filePath(QStringLiteral("fernwave.dmx")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older recording");
    old.close();

    form->SpeedButton23->click();
    EXPECT_EQ(form->SpeedButton23->text(), QStringLiteral("停止"));
    EXPECT_EQ(LastLog(), QStringLiteral("DMX文件录制中。。。"));
    const qsizetype lines = LogLines().size();

    std::vector<std::uint8_t> one(512, 0);
    one[0] = 1;
    Receive(ArtDmxDatagram(0x5000, 3, 0x22, 0x81, one)); // Net top bit
    Receive(ArtDmxDatagram(0x5000, 4, 0x00, 0x00, std::vector<std::uint8_t>(512, 255)));
    // The 0x5100 packet is not OpDmx and is not recorded. The file therefore holds three records:
    // sequences 3, 4 and 6.
    Receive(ArtDmxDatagram(0x5100, 5, 0x00, 0x00, std::vector<std::uint8_t>(512, 9))); // not OpDmx
    Receive(ArtDmxDatagram(0x5000, 6, 0x07, 0x00, std::vector<std::uint8_t>(10, 2)));  // short
    EXPECT_EQ(LogLines().size(), lines);     // no receive lines while recording
    EXPECT_EQ(Cell(1), QStringLiteral("0")); // and no grid refresh
    // The frame takes the short packet's 2 on channel 1 even though the log and the grid stay
    // still.
    EXPECT_EQ(page().DmxOutputFrame[0], 2);  // but the frame follows

    form->SpeedButton23->click();
    EXPECT_EQ(form->SpeedButton23->text(), QStringLiteral("录制"));
    EXPECT_EQ(LastLog(), QStringLiteral("录制文件已保存 fernwave.dmx1"));

    const QByteArray bytes = RecordingBytes();
    // Each record is 518 bytes: a 6-byte head (sequence, check byte, universe high byte first,
    // length) and all 512 levels.
    ASSERT_EQ(bytes.size(), 3 * 518);
    // Sequence 3, check byte 0x1F as for a frame with only channel 1 at 1, universe 0x0122 (Net 1
    // after its top bit, SubUni 0x22), and length 512. Channel 1 then holds 1.
    EXPECT_EQ(bytes.mid(0, 7), QByteArray::fromHex("031f0122020001"));
    // All 512 channels at 255 sum to 510·256, so the check byte is the bare 0x1E.
    EXPECT_EQ(bytes.mid(518, 7), QByteArray::fromHex("041e00000200ff"));
    // The short frame changed channels 1..10; the rest keep the 255 of the frame before.
    EXPECT_EQ(bytes.mid(1036, 6), QByteArray::fromHex("063c0007"
                                                      "0200"));
    // Channels 10 and 11, at offsets 1036 + 6 + 9 and the byte after: the last of the short
    // packet's 2s, then the 255 kept from before.
    EXPECT_EQ(bytes.mid(1036 + 6 + 9, 2), QByteArray::fromHex("02ff"));
}

// While recording, sequence 255 logs the recording line again, but 254 and 0 do not. That gives
// three lines.
TEST_F(Monitor, SequenceTwoFiftyFiveIsLoggedWhileRecording) {
    form->SpeedButton23->click();
    for (int sequence : {254, 255, 0, 255})
        Receive(ArtDmxDatagram(0x5000, static_cast<std::uint8_t>(sequence), 0, 0, Levels(0)));
    EXPECT_EQ(NewLog().count(QStringLiteral("DMX文件录制中。。。")), 3); // start + twice 255
}

// Recording starts on the VIEW page. The packet received while the DMX page shows is not recorded,
// and only the one received back on the VIEW page is.
TEST_F(Monitor, RecordingOnlyOnTheViewPageAndTheRecordingGoesOnAcrossPages) {
    form->SpeedButton23->click();
    StartOutput();
    Receive(ArtDmxDatagram(0x5000, 1, 0, 0, Levels(1)));
    ShowPage(form->TabSheet4);
    Receive(ArtDmxDatagram(0x5000, 2, 0, 0, Levels(2)));
    EXPECT_TRUE(RecordingBytes().isEmpty()) << "the file is replaced when the recording ends";
    form->SpeedButton23->click();
    EXPECT_EQ(RecordingBytes().size(), 518);
}

// Destroying the window while it records still leaves the file with all five records.
TEST_F(Monitor, ClosingTheProgramWhileRecordingKeepsWhatWasRecorded) {
    form->SpeedButton23->click();
    for (int i = 0; i < 5; ++i)
        Receive(ArtDmxDatagram(0x5000, static_cast<std::uint8_t>(i), 0, 0, Levels(0)));
    form.reset();
    QFile file(dir.filePath(QStringLiteral("fernwave.dmx")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 5 * 518);
}

// The data folder does not exist, so the file cannot be created. The button stays on record and
// one log line names the file.
TEST_F(Monitor, RecordingFileThatCannotBeCreatedIsReported) {
    TForm1::Options o = form->options();
    o.dataDir = dir.filePath(QStringLiteral("no such folder"));
    form = std::make_unique<TForm1>(o);
    form->errorDisplay = [this](const QString& m) { errors << m; };
    ShowPage(form->TabSheet4);
    logStart = LogLines().size();
    form->SpeedButton23->click();
    EXPECT_EQ(form->SpeedButton23->text(), QStringLiteral("录制"));
    ASSERT_EQ(NewLog().size(), 1);
    EXPECT_TRUE(NewLog()[0].contains(QStringLiteral("fernwave.dmx")));
    // Not recording: the monitor goes on as before.
    Receive(ArtDmxDatagram(0x5000, 1, 0, 0, Levels(8)));
    EXPECT_EQ(Cell(1), QStringLiteral("8"));
}

// A recording that cannot take the file's place when it ends is not reported as saved.
TEST_F(Monitor, ARecordingThatCannotReplaceTheFileIsNotSaidToBeSaved) {
    form->SpeedButton23->click();
    Receive(ArtDmxDatagram(0x5000, 1, 0, 0, Levels(3)));
    // A folder of that name, not empty, where the file would go: no rename replaces it.
    QDir data(form->DataFile(QString()));
    ASSERT_TRUE(data.mkpath(QStringLiteral("fernwave.dmx/kept")));
    form->SpeedButton23->click();
    const QStringList log = NewLog();
    EXPECT_EQ(log.filter(QStringLiteral("Recording not saved")).size(), 1)
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("录制文件已保存")).isEmpty());
    EXPECT_EQ(form->SpeedButton23->text(), QStringLiteral("录制"));
    EXPECT_TRUE(QFileInfo(data.filePath(QStringLiteral("fernwave.dmx/kept"))).isDir());
}

// The limit lets two whole records and 10 bytes of the third through, so the third write fails
// partway.
TEST_F(Monitor, FailedWriteIsLoggedOnceAndStopsTheRecording) {
    form->SpeedButton23->click();
    {
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // SIGXFSZ is ignored so that passing the limit makes the write fail instead of ending the
        // test process. The limit and the handler are put back before anything is checked.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = 2 * 518 + 10;
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i < 6; ++i)
            Receive(ArtDmxDatagram(0x5000, 1, 0, 0, Levels(static_cast<std::uint8_t>(i))));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    const QStringList log = NewLog();
    EXPECT_EQ(log.filter(QStringLiteral("Recording stopped")).size(), 1);
    EXPECT_EQ(form->SpeedButton23->text(), QStringLiteral("录制"));
    // Only the two whole records remain, and no part of the third.
    EXPECT_EQ(RecordingBytes().size(), 2 * 518);
    // Packets after the failure are monitored again.
    EXPECT_EQ(Cell(1), QStringLiteral("5"));
}

} // namespace

namespace {

// The level format chosen on the page is kept in config.cfg and shown again at the next start;
// a word the program does not know there leaves decimal.
TEST(MonitorLevelFormat, TheChosenFormatIsKeptForTheNextStart) {
    QTemporaryDir dir;
    const auto window = [&dir] {
        auto form = std::make_unique<TForm1>(LoopbackOptions(dir));
        form->errorDisplay = [](const QString&) {};
        return form;
    };
    {
        auto form = window();
        EXPECT_EQ(form->StringGrid->CurrentFormat(), LevelGrid::Format::Decimal);
        form->ComboBoxLevelFormat->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt only sends on a user's choice, so it
        // is emitted here by hand. Index 2 is hex, shown here as "00" for a zero level.
        emit form->ComboBoxLevelFormat->activated(2); // as the technician's choice
        EXPECT_EQ(form->StringGrid->CellText(1, 1), QStringLiteral("00"));
    }
    QFile config(dir.filePath(QStringLiteral("config.cfg")));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray text = config.readAll();
    EXPECT_TRUE(text.contains("[VIEW]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Levels=hex")) << text.toStdString();
    config.close();
    {
        auto form = window();
        EXPECT_EQ(form->ComboBoxLevelFormat->currentIndex(), 2);
        EXPECT_EQ(form->StringGrid->CurrentFormat(), LevelGrid::Format::Hex);
        form->PageControl1->setCurrentWidget(form->TabSheet4);
        form->NMUDP1DataReceived(ArtDmxDatagram(0x5000, 1, 0, 0, Levels(250)),
                                 QStringLiteral("10.0.0.1"));
        form->FlushScreen();
        // 250 is FA and channel 2's 251 is FB.
        EXPECT_EQ(form->StringGrid->CellText(1, 1), QStringLiteral("FA"));
        EXPECT_EQ(form->StringGrid->CellText(1, 2), QStringLiteral("FB"));
    }
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A format word the program does not know falls back to decimal.
    config.write("[VIEW]\r\nLevels=octal\r\n");
    config.close();
    EXPECT_EQ(window()->StringGrid->CurrentFormat(), LevelGrid::Format::Decimal);
}

} // namespace
