// The firmware buttons of the USART and IAP pages on the real window, and the network update
// paced by the tick, received on a loopback socket.

#include "firmware/IapPage.h"
#include "artnet/NodePage.h"
#include "common/TestWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

using namespace firmware;
using Bytes = std::vector<std::uint8_t>;

namespace {

// One datagram caught by the test socket, stamped with the tick count at which it was drained.
// `opcode` reads bytes 8 and 9 low byte first, so 0x8678 arrives as 0x78, 0x86. `payload` is
// everything from offset 18 on. A 43-byte marker datagram therefore carries a 25-byte payload.
struct Datagram {
    int tick;
    Bytes bytes;
    std::uint16_t opcode() const { return static_cast<std::uint16_t>(bytes[8] | bytes[9] << 8); }
    Bytes payload() const { return Bytes(bytes.begin() + 18, bytes.end()); }
};

// A window sending to a loopback socket, with scripted file dialogs.
struct IapWindow {
    // Bound to loopback on port 0, so the system picks a free port. That port is handed to the
    // window as its remote port, so whatever the window sends ends up here.
    QUdpSocket receiver;
    std::unique_ptr<TestWindow> w;
    // Non-owning. The page owns the dialogs once they are handed over, and they live as long as
    // `w`.
    ScriptedFileDialogs* dialogs = nullptr;
    std::vector<Datagram> received;
    int ticks = 0;

    IapWindow() {
        // The socket is bound before the window is built because the window takes its remote port
        // from the options at construction.
        EXPECT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
        TForm1::Options options;
        options.remotePort = receiver.localPort();
        w = std::make_unique<TestWindow>(options);
        SetDestination(QStringLiteral("127.0.0.1"));
        // The raw pointer is taken before the `unique_ptr` is moved into the page; after the move
        // `scripted` is empty.
        auto scripted = std::make_unique<ScriptedFileDialogs>();
        dialogs = scripted.get();
        iap().SetFileDialogs(std::move(scripted));
        (*w)->PageControl1->setCurrentWidget((*w)->TabSheet6);
    }

    // Leaves exactly one entry in the destination box and selects it. An empty string leaves the
    // window with no usable destination, which one test uses to make a send fail.
    void SetDestination(const QString& host) {
        (*w)->ComboBoxSend->clear();
        (*w)->ComboBoxSend->addItem(host);
        (*w)->ComboBoxSend->setCurrentIndex(0);
    }

    TForm1& form() { return *w->form; }
    IapPage& iap() { return form().iap(); }
    QString Dir() const { return w->dir.path(); }

    // Each step runs one window tick, counts it, and then drains every datagram pending on the
    // socket. Each datagram is stamped with the new count, so anything seen after tick k is
    // recorded with tick k. Gaps between stamps are measured in ticks from these stamps.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            form().OnTick();
            ++ticks;
            while (receiver.hasPendingDatagrams()) {
                // The buffer is sized from the pending datagram, and `readDatagram` overwrites all
                // of it, so the bytes need no zero fill.
                QByteArray d(static_cast<int>(receiver.pendingDatagramSize()), Qt::Uninitialized);
                receiver.readDatagram(d.data(), d.size());
                received.push_back({ticks, Bytes(d.begin(), d.end())});
            }
        }
    }

    // Writes the bytes into the window's temporary folder and returns the full path. An empty
    // vector gives an empty file, which the empty-image case relies on.
    QString WriteFile(const QString& name, const Bytes& bytes) const {
        const QString path = Dir() + QLatin1Char('/') + name;
        std::ofstream(path.toStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // The answer must be queued before the click, because the button's open dialog takes the next
    // queued answer.
    void LoadNetworkFile(const QString& path) {
        dialogs->openAnswers.push_back({path});
        form().SpeedButton16->click();
    }
};

// Deterministic for a given seed; each byte is the low 8 bits of one generator output.
Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

// Reads the whole file. A file that cannot be opened gives an empty vector.
Bytes ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Differences between consecutive tick stamps; n datagrams give n-1 gaps. Stamps 3, 6, 9 give {3,
// 3}, and zero or one datagram gives an empty vector.
std::vector<int> Gaps(const std::vector<Datagram>& d) {
    std::vector<int> gaps;
    for (std::size_t i = 1; i < d.size(); ++i)
        gaps.push_back(d[i].tick - d[i - 1].tick);
    return gaps;
}

} // namespace

// --- the transfer by tick -------------------------------------------------------------------

TEST(NetIapByTick, ThePageIsIdleUntilAConfirmedRestartThenSendsTwentyTwoMarkers) {
    IapWindow t;
    t.form().ComboBoxSpeed->setCurrentIndex(0); // "速度 Speed5": every 3 ticks
    // Only the restart button starts markers, so 200 ticks with the page shown must send nothing.
    t.Tick(200);
    EXPECT_TRUE(t.received.empty()) << "showing the page restarts no node";

    // Two listed nodes: one on the destination's subnet, one elsewhere.
    artnet::NodeTable& nodes = const_cast<artnet::NodeTable&>(t.form().nodes().NodeTable());
    // `NodeTable()` returns a const reference, so the test casts it to plant two nodes. Each entry
    // is six id bytes, an IPv4 address and an empty third part.
    nodes.Add({{1, 2, 3, 4, 5, 6}, {127, 0, 0, 9}, {}});
    nodes.Add({{1, 2, 3, 4, 5, 7}, {10, 0, 0, 9}, {}});
    t.SetDestination(QStringLiteral("127.255.255.255"));
    t.w->confirmAnswer = false;
    // The question is asked and answered "no"; the checks below require that nothing goes out
    // afterwards.
    t.form().SpeedButton17->click();
    ASSERT_EQ(t.w->questions.size(), 1);
    EXPECT_TRUE(t.w->questions[0].contains(QStringLiteral("127.255.255.255")))
        << t.w->questions[0].toStdString();
    EXPECT_TRUE(t.w->questions[0].contains(QStringLiteral(" 1 "))) << "one listed node on it";
    t.Tick(200);
    EXPECT_TRUE(t.received.empty()) << "refused: nothing sent";

    t.SetDestination(QStringLiteral("127.0.0.1")); // where this test's socket listens
    t.w->confirmAnswer = true;
    t.form().SpeedButton17->click();
    EXPECT_EQ(t.w->LogLines().last(), QStringLiteral("复位灯具"));
    t.Tick(200);
    // 22 markers at one every 3 ticks span 21 gaps of 3, i.e. 63 ticks, which fits within 200.
    // Each marker is 43 bytes: 18 header bytes plus the 25-byte stored marker.
    ASSERT_EQ(t.received.size(), 22u);
    for (const Datagram& d : t.received) {
        EXPECT_EQ(d.bytes.size(), 43u);
        EXPECT_EQ(d.opcode(), 0x8678);
        EXPECT_EQ(d.payload(), Bytes(kDefaultIapMarker.begin(), kDefaultIapMarker.end()));
    }
    EXPECT_EQ(Gaps(t.received), std::vector<int>(21, 3));
    EXPECT_EQ(t.iap().NetIapState(), IapPage::kStopped);

    // "速度 Speed0": 17 ticks without a step between two steps.
    t.form().ComboBoxSpeed->setCurrentIndex(5);
    // Cleared so that the gaps below come only from the second run at the slower speed.
    t.received.clear();
    t.form().SpeedButton17->click();
    // 72 ticks at 18 ticks per step leave room for at least three markers. The check only needs
    // every gap to be 18.
    t.Tick(18 * 4);
    ASSERT_GE(t.received.size(), 3u);
    EXPECT_EQ(Gaps(t.received), std::vector<int>(t.received.size() - 1, 18));
}

TEST(NetIapByTick, ImageOf1000BytesAtTheStartUpSpeed) {
    IapWindow t;
    const Bytes image = RandomBytes(1000, 1);
    t.LoadNetworkFile(t.WriteFile(QStringLiteral("fw.bin"), image));
    // Universe 300 is 0x12C. The datagrams below must carry its low byte 0x2C as SubUni and its
    // high byte 0x01 as Net.
    t.form().Edit_dmxuni->setText(QStringLiteral("300"));
    t.form().SpeedButton17->click();
    // Waits for the first marker, capped at 100 ticks, so that the start below comes after a
    // marker.
    while (t.received.empty() && t.ticks < 100)
        t.Tick(); // a marker goes out before the start
    t.form().SpeedButton19->click();
    EXPECT_EQ(t.w->LogLines().mid(t.w->LogLines().size() - 2),
              (QStringList{QStringLiteral("connecting..."),
                           QStringLiteral("Sending ") + t.Dir() +
                               QStringLiteral("/fw.bin: 1000 bytes and the 4-byte CRC")}));

    // Runs until the session stops, capped at 100 ticks past the start so that a stuck session
    // fails the test instead of hanging.
    const int start = t.ticks;
    while (t.iap().NetIapState() != IapPage::kStopped && t.ticks < start + 100)
        t.Tick();
    ASSERT_EQ(t.received.size(), 4u); // marker, header, two blocks
    EXPECT_EQ(t.received[1].bytes.size(), 24u);
    // The 24-byte header is 18 bytes plus 6 payload bytes. The middle four bytes hold 1000 as
    // 0x000003E8, most significant byte first.
    EXPECT_EQ(t.received[1].payload(), (Bytes{0xA0, 0x00, 0x00, 0x03, 0xE8, 0x8B}));
    // Each block is 18 header bytes plus 512 data bytes. The 1000-byte image fills the first block
    // and 488 bytes of the second, and only those 488 bytes are compared.
    EXPECT_EQ(t.received[2].bytes.size(), 530u);
    EXPECT_EQ(t.received[3].bytes.size(), 530u);
    EXPECT_EQ(t.received[2].payload(), Bytes(image.begin(), image.begin() + 512));
    EXPECT_EQ(Bytes(t.received[3].bytes.begin() + 18, t.received[3].bytes.begin() + 18 + 488),
              Bytes(image.begin() + 512, image.end()));
    for (const Datagram& d : t.received) {
        EXPECT_EQ(d.bytes[14], 0x2C) << "SubUni of universe 300";
        EXPECT_EQ(d.bytes[15], 0x01) << "Net of universe 300";
    }
    for (std::size_t i = 1; i < t.received.size(); ++i) {
        EXPECT_EQ(t.received[i].opcode(), 0x8679);
        // Byte 12 goes up by one with each datagram after the marker, so the update draws every
        // datagram from one running sequence.
        EXPECT_EQ(t.received[i].bytes[12], static_cast<std::uint8_t>(t.received[0].bytes[12] + i));
    }
    // Header, block, block, the step that finds no more data, the completion: 9 ticks apart.
    EXPECT_EQ(Gaps({t.received.begin() + 1, t.received.end()}), (std::vector<int>{9, 9}));
    // From the header, four more steps at 9 ticks each pass before the session stops: 36 ticks.
    EXPECT_EQ(t.ticks - t.received[1].tick, 4 * 9);
    EXPECT_EQ(t.w->LogLines().last(), QStringLiteral("IAP在线升级下载完成"));
    EXPECT_EQ(t.form().ProgressBarNetIAP->value(), 100);
}

TEST(NetIapByTick, FirmwareDatagramsTakeTheSharedSequence) {
    IapWindow t;
    t.form().ComboBoxSpeed->setCurrentIndex(-1); // a step every tick
    artnet::ArtNetLink& link = t.form().link();
    // Sequence 254 goes to an ArtDmx and the marker takes 255. The following take wraps to 1
    // instead of 0, which shows firmware datagrams and ArtDmx share one counter.
    link.ArtDmxSequence = 254;
    EXPECT_EQ(link.TakeSequence(), 254); // an ArtDmx
    t.form().SpeedButton17->click();
    t.Tick();
    EXPECT_EQ(link.TakeSequence(), 1); // the next ArtDmx: 0 is skipped
    ASSERT_EQ(t.received.size(), 1u);
    EXPECT_EQ(t.received[0].bytes[12], 255);
}

TEST(NetIapByTick, MarkerBoxTakesAtMost25Characters) {
    IapWindow t;
    t.form().ComboBoxSpeed->setCurrentIndex(-1);
    QLineEdit* box = t.form().EditIAP;
    box->clear();
    t.form().SpeedButton17->click();
    // With the box empty, the marker sent is the stored default.
    t.Tick(); // empty box: the stored marker
    // 30 characters are typed and the box keeps the first 25. The next tick sends the box's
    // current text, which shows the marker is read from the box on every tick.
    QTest::keyClicks(box, QStringLiteral("NEW-MARKER-0123456789-ABCDEFGH"));
    EXPECT_EQ(box->text(), QStringLiteral("NEW-MARKER-0123456789-ABC"));
    t.Tick();
    ASSERT_EQ(t.received.size(), 2u);
    EXPECT_EQ(t.received[0].payload(), Bytes(kDefaultIapMarker.begin(), kDefaultIapMarker.end()));
    const std::string typed = "NEW-MARKER-0123456789-ABC";
    EXPECT_EQ(t.received[1].payload(), Bytes(typed.begin(), typed.end()));
}

TEST(NetIapByTick, AFailedSendStopsTheUpdateWhereItStoppedAndSaysSo) {
    IapWindow t;
    t.LoadNetworkFile(t.WriteFile(QStringLiteral("fw.bin"), RandomBytes(4096, 9)));
    t.form().ComboBoxSpeed->setCurrentIndex(-1); // a step every tick
    t.form().SpeedButton19->click();
    // At one step per tick, three ticks send the header and two of the eight 512-byte blocks of
    // the 4096-byte image. 1024 of 4096 bytes is the 25% checked below.
    t.Tick(3); // header and two blocks
    ASSERT_EQ(t.received.size(), 3u);
    const int bar = t.form().ProgressBarNetIAP->value();
    EXPECT_EQ(bar, 25);

    // With the destination cleared the next send fails, and the session must stop right there
    // without sending more.
    t.SetDestination(QString()); // the network is gone: nowhere to send
    t.Tick(20);
    EXPECT_EQ(t.received.size(), 3u);
    EXPECT_EQ(t.iap().NetIapState(), IapPage::kStopped);
    EXPECT_EQ(t.iap().session().busy, 0);
    EXPECT_EQ(t.form().ProgressBarNetIAP->value(), bar) << "the bar stays where it stopped";
    const QStringList log = t.w->LogLines();
    EXPECT_FALSE(log.contains(QStringLiteral("IAP在线升级下载完成")));
    // The stop message must name the step that failed and must not be followed by the completion
    // line.
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("IAP update stopped: block 3 of 9")))
        << log.last().toStdString();
}

// --- buttons --------------------------------------------------------------------------------

TEST(IapButtons, StartNeedsAFileWithAnImageAndIsIgnoredWhileBusy) {
    IapWindow t;
    // With no file loaded the start only logs a prompt.
    t.form().SpeedButton19->click();
    EXPECT_EQ(t.w->LogLines().last(), QStringLiteral("请您先打开文件"));
    // An empty file gives no image. The failure line is second to last because another line
    // follows it.
    t.LoadNetworkFile(t.WriteFile(QStringLiteral("empty.bin"), {}));
    t.form().SpeedButton19->click();
    EXPECT_EQ(t.w->LogLines().at(t.w->LogLines().size() - 2),
              QStringLiteral("Fail to Open File!!!"));
    EXPECT_EQ(t.iap().NetIapState(), NetIapSession::Stopped);

    t.LoadNetworkFile(t.WriteFile(QStringLiteral("fw.bin"), RandomBytes(4096, 2)));
    t.form().SpeedButton19->click();
    const qsizetype lines = t.w->LogLines().size();
    // No tick has run, so the session is still at its first step. A second start and a restart
    // must add no log line and leave that step unchanged.
    t.form().SpeedButton19->click();
    t.form().SpeedButton17->click();
    EXPECT_EQ(t.w->LogLines().size(), lines);
    EXPECT_EQ(t.iap().NetIapState(), NetIapSession::SendHeader);

    // The image cannot be swapped under a running transfer.
    const std::size_t asked = t.dialogs->openRequests.size();
    // While busy, the open button shows no dialog and the loaded image keeps its 4096 bytes.
    t.form().SpeedButton16->click();
    EXPECT_EQ(t.dialogs->openRequests.size(), asked);
    EXPECT_EQ(t.iap().image()[kNetworkSlot].length, 4096);
}

TEST(IapButtons, AnUpdateAfterARefusedLoadSendsNothingAndNamesTheFile) {
    IapWindow t;
    t.LoadNetworkFile(t.WriteFile(QStringLiteral("good.bin"), RandomBytes(4096, 4)));
    ASSERT_EQ(t.iap().image()[kNetworkSlot].length, 4096);
    const QString missing = t.Dir() + QStringLiteral("/gone.bin");
    // A load that fails empties the slot, so the good image loaded just before cannot be sent by
    // mistake.
    t.LoadNetworkFile(missing);
    EXPECT_EQ(t.iap().image()[kNetworkSlot].length, 0) << "not the image chosen last";

    t.form().ComboBoxSpeed->setCurrentIndex(-1);
    t.form().SpeedButton19->click();
    // Ten ticks at one step per tick would be enough to send if anything had started.
    t.Tick(10);
    EXPECT_TRUE(t.received.empty());
    EXPECT_EQ(t.w->LogLines().mid(t.w->LogLines().size() - 2),
              (QStringList{QStringLiteral("Fail to Open File!!!"),
                           missing + QStringLiteral(" gave no image: open a good file")}));
}

TEST(IapButtons, SerialFileChosenLoadedAndSavedBack) {
    IapWindow t;
    // With no serial file chosen, saving only logs a prompt and asks for no file name.
    t.form().SavePatch->click();
    EXPECT_EQ(t.w->LogLines().last(), QStringLiteral("请打开文件"));
    EXPECT_TRUE(t.dialogs->saveRequests.empty());

    // This line must not survive: the log check below requires that choosing a file clears the log
    // first.
    t.form().Log(QStringLiteral("earlier line"));
    Bytes wd = RandomBytes(2000, 3);
    const QString file = t.WriteFile(QStringLiteral("fw.wd"), wd);
    t.dialogs->openAnswers.push_back({file});
    t.form().SpeedButton15->click();
    ASSERT_EQ(t.dialogs->openRequests.size(), 1u);
    EXPECT_EQ(t.dialogs->openRequests[0].filter, QStringLiteral("fernwave*.wd|*.wd;*.bin"));
    EXPECT_EQ(t.w->LogLines(), (QStringList{QStringLiteral("您选择了 1 文件."), file}));

    // Choosing the file only records it; loading is a separate call into the page.
    t.iap().LoadSerialImage();
    EXPECT_EQ(t.iap().image()[kSerialSlot].length, 2000);
    EXPECT_EQ(t.w->LogLines().mid(2),
              (QStringList{QStringLiteral("FERNWAVE格式文件.wd"),
                           QStringLiteral("1 : Size: 2000 bytes"), QString()}));

    // The answer has no extension. The request's default extension "wd" yields the ".wd" file read
    // back below, and its bytes must equal the file as it was read.
    t.dialogs->saveAnswers.push_back(t.Dir() + QStringLiteral("/NOVAGATE V1.0.0"));
    t.form().SavePatch->click();
    ASSERT_EQ(t.dialogs->saveRequests.size(), 1u);
    const FileDialogs::Request& r = t.dialogs->saveRequests[0];
    EXPECT_EQ(r.filter, QStringLiteral("fernwave*.wd|*.wd"));
    EXPECT_EQ(r.defaultExt, QStringLiteral("wd"));
    EXPECT_EQ(r.fileName, QStringLiteral("NOVAGATE V1.0.0"));
    EXPECT_EQ(ReadFile(t.Dir() + QStringLiteral("/NOVAGATE V1.0.0.wd")), wd);
}

TEST(IapButtons, NetworkFileLinesAndSaveAsIap) {
    IapWindow t;
    // One data record of 01 02 03 04 at address 0 and an end record. The byte sum
    // 04+00+00+00+01+02+03+04 = 0x0E, and 0x100-0x0E gives the checksum F2.
    const QString hex = t.WriteFile(QStringLiteral("fw.HEX"),
                                    Bytes{':', '0', '4', '0', '0', '0', '0', '0', '0',  '0', '1',
                                          '0', '2', '0', '3', '0', '4', 'F', '2', '\n', ':', '0',
                                          '0', '0', '0', '0', '0', '0', '1', 'F', 'F',  '\n'});
    t.LoadNetworkFile(hex);
    EXPECT_EQ(t.dialogs->openRequests.back().filter,
              QStringLiteral("fernwave*.IAP|*.IAP;*.bin;*.HEX"));
    EXPECT_EQ(t.form().Memo1->toPlainText().split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("您选择了文件"), hex, QStringLiteral("1 : Size: 4 bytes"),
                           QString()}));
    // Each data byte is logged with the running sum after it: the sum of 04, 00, 00, 00 is 04,
    // then +01 gives "0105", +02 gives "0207", +03 gives "030A", +04 gives "040E", and the
    // record's total ends the list.
    EXPECT_EQ(t.w->LogLines().mid(t.w->LogLines().indexOf(QStringLiteral("hex格式文件.HEX"))),
              (QStringList{QStringLiteral("hex格式文件.HEX"), QStringLiteral("0105"),
                           QStringLiteral("0207"), QStringLiteral("030A"), QStringLiteral("040E"),
                           QStringLiteral("文件校验0E")}));

    t.dialogs->saveAnswers.push_back(t.Dir() + QStringLiteral("/D-EDI V1.00"));
    t.form().SpeedButtonSave->click();
    ASSERT_EQ(t.dialogs->saveRequests.size(), 1u);
    const FileDialogs::Request& r = t.dialogs->saveRequests[0];
    EXPECT_EQ(r.filter, QStringLiteral("fernwave*.IAP|*.IAP"));
    EXPECT_EQ(r.defaultExt, QStringLiteral("IAP"));
    EXPECT_EQ(r.fileName, QStringLiteral("D-EDI V1.00"));
    // The saved IAP file holds just the four data bytes.
    EXPECT_EQ(ReadFile(t.Dir() + QStringLiteral("/D-EDI V1.00.IAP")), (Bytes{1, 2, 3, 4}));
}

TEST(IapButtons, HexLinesReadBackOneByOneFromTheLog) {
    IapWindow t;
    std::string text;
    for (unsigned record = 0; record < 40; ++record) {
        char line[64];
        const unsigned address = record * 16;
        // The sum of count 0x10, both address bytes and sixteen 0xAA data bytes. Its two's
        // complement low byte is the record checksum, so every record is valid.
        const unsigned sum = 0x10 + (address >> 8) + (address & 0xFF) + 0xAA * 16;
        std::snprintf(line, sizeof line, ":10%04X00%s%02X\n", address,
                      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    }
    text += ":00000001FF\n";
    const QString file = t.WriteFile(QStringLiteral("many.hex"), Bytes(text.begin(), text.end()));
    QStringList expected{QStringLiteral("hex格式文件.hex")};
    Bytes slot(4096);
    // The expected lines come from the reader itself, run on a separate 4096-byte buffer. Each
    // callback text is split on newlines so that entries match the window's one-line-per-entry
    // log.
    HexFileCheck(file.toStdString(), slot, [&](std::string_view s) {
        expected << QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).split('\n');
    });
    // Each record yields 16 byte lines plus its checksum line, 17 in all. Add the kind line: 1 +
    // 40 × 17.
    ASSERT_EQ(expected.size(), 1 + 40 * 17);

    t.LoadNetworkFile(file);
    const QStringList log = t.w->LogLines();
    EXPECT_EQ(log.mid(log.indexOf(expected.first())), expected);
    // 40 records of 16 bytes at consecutive addresses give a 640-byte image.
    EXPECT_EQ(t.iap().image()[kNetworkSlot].length, 640);
}
