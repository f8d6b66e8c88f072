// The simulator's network loader, fed datagrams built here from the wire layout, and the whole
// network update from the window's buttons to a simulated node.

#include "common/TestWindow.h"
#include "firmware/IapPage.h"
#include "sim/NetFirmwareLoader.h"
#include "sim/NodeSimulator.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Status = sim::NetLoaderState::Status;

// Lays out one datagram: the 8-byte ID with its terminating zero, the opcode low byte first, 14 at
// byte 11, universe 300 as 0x012C low byte first at 14..15, then the payload length high byte
// first at 16..17 and the payload from byte 18. Bytes 10, 12 and 13 stay zero.
Bytes Firmware(std::uint16_t opcode, const Bytes& payload) {
    Bytes p(18 + payload.size(), 0);
    const char id[] = "Art-Net";
    std::copy(id, id + 8, p.begin());
    p[8] = static_cast<std::uint8_t>(opcode);
    p[9] = static_cast<std::uint8_t>(opcode >> 8);
    p[11] = 14;
    p[14] = 0x2C; // universe 300
    p[15] = 0x01;
    p[16] = static_cast<std::uint8_t>(payload.size() >> 8);
    p[17] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), p.begin() + 18);
    return p;
}

// A start marker datagram; the default text is the marker the session sends when no marker text
// changes it.
Bytes Marker(std::string_view text = "TALVEN-MARK7 LOADER-ON Q3") {
    return Firmware(0x8678, Bytes(text.begin(), text.end()));
}

// An image data datagram, which carries both the 6-byte header and each 512-byte block.
Bytes Data(const Bytes& payload) {
    return Firmware(0x8679, payload);
}

// "abcd" and its CRC 0xA62F1C36 in one block, the rest fill.
Bytes AbcdBlock(std::uint32_t crc = 0xA62F1C36) {
    // The CRC follows the data little-endian, the order in which the session writes it after the
    // image.
    Bytes b{'a',
            'b',
            'c',
            'd',
            static_cast<std::uint8_t>(crc),
            static_cast<std::uint8_t>(crc >> 8),
            static_cast<std::uint8_t>(crc >> 16),
            static_cast<std::uint8_t>(crc >> 24)};
    // Blocks of any other size are refused, so the rest is filled with 0xEE.
    b.resize(512, 0xEE);
    return b;
}

// The net mark, length 4 high byte first, and 0xA0 + 4 = 0xA4 as the sum byte.
const Bytes kAbcdHeader{0xA0, 0x00, 0x00, 0x00, 0x04, 0xA4};

// One simulated node on a free local port. The loader is installed before Start, so the node has
// its state from the first datagram, and lines collects every line the simulator logs.
struct OneNode {
    sim::NodeSimulator simulator{[] {
        sim::NodeSimulator::Options o;
        o.nodes = 1;
        o.port = sim::NodeSimulator::PickFreePort();
        return o;
    }()};
    QStringList lines;

    OneNode() {
        sim::InstallNetFirmwareLoader(simulator);
        simulator.log = [this](const QString& line) { lines << line; };
        QString error;
        EXPECT_TRUE(simulator.Start(&error)) << error.toStdString();
    }
    // The loader state kept on node 0, read back after each delivery.
    sim::NetLoaderState& loader() { return simulator.node(0).Extension<sim::NetLoaderState>(); }
    void Deliver(const Bytes& bytes) {
        // Hands the bytes straight to node 0 as if they came from localhost port 6454, so no
        // socket or event loop is involved.
        simulator.node(0).Deliver({bytes, QHostAddress(QHostAddress::LocalHost), 6454, false});
    }
};

} // namespace

TEST(NetLoaderSim, ReassemblesAndChecksTheImage) {
    OneNode n;
    n.Deliver(Marker());
    n.Deliver(Marker());
    // Markers alone take the loader from Idle to Armed; the header then starts Receiving and one
    // block completes the 4-byte image.
    EXPECT_EQ(n.loader().status, Status::Armed);
    n.Deliver(Data(kAbcdHeader));
    EXPECT_EQ(n.loader().status, Status::Receiving);
    n.Deliver(Data(AbcdBlock()));
    EXPECT_EQ(n.loader().status, Status::Complete);
    // Image() holds the 4 image bytes only, without the CRC and the fill, and the log numbers the
    // node from 1.
    EXPECT_EQ(n.loader().Image(), (Bytes{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(n.loader().universe, 300);
    EXPECT_EQ(n.lines.last(), QStringLiteral("node 1 IAP: image complete, 4 bytes in 1 blocks, "
                                             "CRC 0xA62F1C36 correct"));
}

TEST(NetLoaderSim, ReportsTheFirstFault) {
    Bytes shortBlock = Data(AbcdBlock());
    shortBlock.resize(100); // Length still says 512
    // The serial mark 0x3A is refused even with its correct sum, and length 5 is refused even with
    // its correct sum 0xA5, while length 4 passes.
    const struct {
        const char* what;
        std::vector<Bytes> datagrams;
        std::string fault;
    } cases[] = {
        {"no marker", {Data(kAbcdHeader)}, "data before the start marker"},
        {"header sum", {Marker(), Data({0xA0, 0, 0, 0, 4, 0xA5})}, "header sum 165, expected 164"},
        {"header mark", {Marker(), Data({0x3A, 0, 0, 0, 4, 0x3E})}, "header mark 58"},
        {"header size", {Marker(), Data({0xA0, 0, 0, 0, 4})}, "header of 5 bytes"},
        {"length", {Marker(), Data({0xA0, 0, 0, 0, 5, 0xA5})}, "image length 5"},
        {"block size", {Marker(), Data(kAbcdHeader), Data(Bytes(100, 1))}, "block of 100 bytes"},
        {"cut datagram",
         {Marker(), Data(kAbcdHeader), shortBlock},
         "block datagram shorter than its Length"},
        {"CRC",
         {Marker(), Data(kAbcdHeader), Data(AbcdBlock(0x12345678))},
         "CRC 0x12345678, image gives 0xA62F1C36"},
    };
    // Each case gets a fresh node, so the fault comes from that case's datagrams alone; the
    // status, the fault text and the last log line must all agree.
    for (const auto& c : cases) {
        OneNode n;
        for (const Bytes& d : c.datagrams)
            n.Deliver(d);
        EXPECT_EQ(n.loader().status, Status::Fault) << c.what;
        EXPECT_EQ(n.loader().fault, c.fault) << c.what;
        EXPECT_EQ(n.lines.last(),
                  QStringLiteral("node 1 IAP fault: ") + QString::fromStdString(c.fault))
            << c.what;
    }
}

TEST(NetLoaderSim, OnlyItsOwnMarkerRestartsTheLoader) {
    OneNode n;
    // A marker with any other text is only counted in otherMarkers and leaves the loader Idle.
    n.Deliver(Marker("SOMETHING-ELSE-ENTIRELY-X"));
    EXPECT_EQ(n.loader().status, Status::Idle);
    EXPECT_EQ(n.loader().otherMarkers, 1u);

    n.Deliver(Marker());
    n.Deliver(Data(kAbcdHeader));
    n.Deliver(Marker()); // restarted mid-transfer
    // The marker drops the partial transfer, and the header is sent again before the block.
    EXPECT_EQ(n.loader().status, Status::Armed);
    n.Deliver(Data(kAbcdHeader));
    n.Deliver(Data(AbcdBlock()));
    EXPECT_EQ(n.loader().status, Status::Complete);
}

// A window pointed at one simulated node, with an image file loaded on the IAP page.
struct UpdateRig {
    OneNode n;
    std::unique_ptr<TestWindow> w;

    // The window's remote port is the simulator's, and the loopback broadcast is its only send
    // address, so everything it broadcasts reaches the simulated node.
    explicit UpdateRig(const Bytes& image, const char* name = "fw.IAP") {
        TForm1::Options options;
        options.remotePort = n.simulator.port();
        w = std::make_unique<TestWindow>(options);
        (*w)->ComboBoxSend->clear();
        (*w)->ComboBoxSend->addItem(QStringLiteral("127.255.255.255")); // the nodes' broadcast
        (*w)->ComboBoxSend->setCurrentIndex(0);
        // The image file goes into the window's own directory, and the scripted dialogs answer the
        // next open request with it, before SpeedButton16 is clicked.
        const QString file = w->dir.filePath(QString::fromLatin1(name));
        std::ofstream(file.toStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        auto dialogs = std::make_unique<ScriptedFileDialogs>();
        dialogs->openAnswers.push_back({file});
        (*w)->iap().SetFileDialogs(std::move(dialogs));
        (*w)->SpeedButton16->click();
        (*w)->PageControl1->setCurrentWidget((*w)->TabSheet6);
        (*w)->ComboBoxSpeed->setCurrentIndex(0); // "速度 Speed5"
    }
    // OnTick runs the window's timed work, and processEvents then lets the simulator read what was
    // sent.
    void Tick() {
        (*w)->OnTick();
        QCoreApplication::processEvents();
    }
    // The confirmed restart, then the transfer to its end.
    void Run() {
        (*w)->SpeedButton17->click();
        // After SpeedButton17 the test ticks until the node has counted three markers, up to 200
        // ticks; the one question the click raises is recorded in questions.
        for (int i = 0; i < 200 && n.loader().markers < 3; ++i)
            Tick();
        ASSERT_EQ(n.loader().status, Status::Armed);
        (*w)->SpeedButton19->click();
        // SpeedButton19 starts the transfer. The test ticks up to 5000 times until the IAP page
        // reports kStopped, then waits up to 5 s of real time for the node, whose last datagrams
        // may still be queued.
        for (int i = 0; i < 5000 && (*w)->iap().NetIapState() != IapPage::kStopped; ++i)
            Tick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return n.loader().status != Status::Receiving; }, 5000));
    }
};

TEST(NetIapEndToEnd, ShowingTheIapPageLeavesTheNodeAlone) {
    UpdateRig rig({1, 2, 3, 4});
    // Showing the page and ticking must send no marker and ask nothing.
    for (int i = 0; i < 100; ++i)
        rig.Tick();
    EXPECT_EQ(rig.n.loader().status, Status::Idle) << "showing the IAP page restarts no node";
    EXPECT_EQ(rig.n.loader().markers, 0u);
    EXPECT_TRUE(rig.w->questions.isEmpty());
}

TEST(NetIapEndToEnd, ImageOf300KiBArrivesWholeAtTheFastestSpeed) {
    Bytes image(300 * 1024);
    // A fixed seed, so every run sends the same 300 KiB.
    std::mt19937 rng(11);
    for (auto& b : image)
        b = static_cast<std::uint8_t>(rng());
    UpdateRig rig(image);
    rig.Run();
    EXPECT_EQ(rig.w->questions.size(), 1);
    EXPECT_EQ(rig.n.loader().status, Status::Complete) << rig.n.loader().fault;
    EXPECT_EQ(rig.n.loader().blocks, 601u); // (307200 + 4) / 512, rounded up
    // The node drops the CRC, so its image equals the file byte for byte.
    EXPECT_EQ(rig.n.loader().Image(), image);
    EXPECT_TRUE(rig.n.lines.last().endsWith(QStringLiteral("correct")))
        << rig.n.lines.last().toStdString();
    EXPECT_EQ((*rig.w)->ProgressBarNetIAP->value(), 100);
    EXPECT_EQ(rig.w->LogLines().last(), QStringLiteral("IAP在线升级下载完成"));
}

TEST(NetIapEndToEnd, AnImageOf1001BytesArrivesWholeWithAGoodCrc) {
    Bytes image(1001);
    std::iota(image.begin(), image.end(), std::uint8_t{1});
    UpdateRig rig(image, "odd.bin");
    rig.Run();
    ASSERT_EQ(rig.n.loader().status, Status::Complete) << rig.n.loader().fault;
    // 1001 is not a multiple of 4; the window pads the image to 1004 bytes, and the CRC it sends
    // covers all 1004, as ImageCrc over the padded bytes confirms.
    Bytes padded = image; // the last byte included; erased flash after it
    padded.insert(padded.end(), 3, 0xFF);
    EXPECT_EQ(rig.n.loader().Image(), padded);
    EXPECT_EQ(rig.n.loader().crcReceived, sim::ImageCrc(padded, padded.size()));
    const QStringList log = rig.w->LogLines();
    // The log states the padding once and gives the 1004 bytes actually sent under the file's
    // name.
    EXPECT_EQ(log.filter(QStringLiteral("padded with 3 bytes of 0xFF")).size(), 1);
    EXPECT_EQ(log.filter(QStringLiteral("odd.bin: 1004 bytes")).size(), 1) << "what is sent";
}
