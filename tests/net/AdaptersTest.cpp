/*
 * Covers the IPv4 helpers and the choice of adapter behind the window's two address boxes. The
 * pure functions come first: ParseDotted and FormatDotted convert dotted text; BuildAdapterLists
 * turns reported adapters into parallel broadcast, description and log lists, with loopback last;
 * ChooseAdapter and SelectAdapter pick an index from saved settings. The fixture then builds a
 * TForm1 over a temporary directory with a given adapter list. It reads back the combo boxes and
 * config.cfg to show that listing saves nothing, that picking an entry saves its index and
 * address, and that a saved address wins over a saved index.
 */
#include "app/Language.h"
#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "net/Ipv4.h"
#include "net/NetTools.h"
#include "ui/LogView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

TEST(Ipv4, DottedTextIsFourDecimalOctets) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"192.168.1.20", 0xC0A80114u}, {"255.255.255.255", 0xFFFFFFFFu}, {"0.0.0.0", 0u},
        {"2.0.0.10", 0x0200000Au},     {"256.1.1.1", std::nullopt},      {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},   {"a.b.c.d", std::nullopt},        {"", std::nullopt},
        {"1..2.3", std::nullopt},      {"01.2.3.4", std::nullopt},       {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},    {"-1.2.3.4", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(net::ParseDotted(text), expected) << text;
    EXPECT_EQ(net::FormatDotted(0xC0A801FFu), "192.168.1.255");
}

TEST(Ipv4, AdapterListsCarryTheBroadcastAddressOfEachEntry) {
    // Each entry is address, mask and optional flags: the third marks loopback, and a false fourth
    // is the "cable out" case seen below.
    const net::AdapterLists lists = net::BuildAdapterLists({
        {"192.168.1.20", "255.255.255.0"},
        {"0.0.0.0", "0.0.0.0"}, // an adapter without an address
        {"2.0.0.10", "255.0.0.0"},
        {"10.1.2.3", "255.255.255.255"},
    });
    EXPECT_EQ(lists.sendItems,
              (std::vector<std::string>{"192.168.1.255", "2.255.255.255", "10.1.2.3"}));
    EXPECT_EQ(lists.ipItems,
              (std::vector<std::string>{"Host Address:192.168.1.20 NetMask:255.255.255.0",
                                        "Host Address:2.0.0.10 NetMask:255.0.0.0",
                                        "Host Address:10.1.2.3 NetMask:255.255.255.255"}));
    EXPECT_EQ(lists.logLines,
              (std::vector<std::string>{"network card:1", "IP Addr:192.168.1.20",
                                        "MASK Addr:255.255.255.0", "network card:2",
                                        "IP Addr:2.0.0.10", "MASK Addr:255.0.0.0", "network card:3",
                                        "IP Addr:10.1.2.3", "MASK Addr:255.255.255.255"}));
}

TEST(Ipv4, RealAdaptersAreListedFirstAndLoopbackLast) {
    const net::AdapterLists lists = net::BuildAdapterLists({
        {"127.0.0.1", "255.0.0.0", true},
        {"192.168.1.20", "255.255.255.0"},
        {"127.0.1.1", "255.0.0.0"}, // loopback by its address
        {"2.0.0.10", "255.0.0.0"},
    });
    EXPECT_EQ(lists.sendItems, (std::vector<std::string>{"192.168.1.255", "2.255.255.255",
                                                         "127.255.255.255", "127.255.255.255"}));
    EXPECT_EQ(lists.logLines[0], "network card:1");
    EXPECT_EQ(lists.logLines[1], "IP Addr:192.168.1.20");
}

TEST(Ipv4, TheSavedAddressIsRestoredBeforeTheIndexBeforeTheFirstRealAdapterUp) {
    // The first entry's link is down and the last is loopback, so index 1 is the first real
    // adapter whose link is up.
    const std::vector<net::AdapterAddress> listed = {{"10.9.9.9", "255.0.0.0", false, false},
                                                     {"192.168.1.20", "255.255.255.0"},
                                                     {"2.0.0.10", "255.0.0.0"},
                                                     {"127.0.0.1", "255.0.0.0", true}};
    const struct {
        const char* what;
        net::SavedAdapter saved;
        std::int32_t expected;
    } cases[] = {
        {"first start: the first real adapter whose link is up", {}, 1},
        {"address found where a new adapter moved it", {"2.0.0.10", 1}, 2},
        {"address gone: the index", {"2.0.0.99", 3}, 3},
        {"index only (older settings)", {"", 0}, 0},
        {"address gone, index beyond the list", {"2.0.0.99", 7}, 1},
        {"negative index", {"", -1}, 1},
    };
    // The cases show the order of the rules. A saved address found in the list wins wherever it
    // now sits. Otherwise a saved index inside the list is kept. Otherwise, with nothing saved or
    // an index outside the list, the first real adapter with its link up is taken. An empty
    // address with index 0 keeps 0 even though that adapter's link is down.
    for (const auto& c : cases)
        EXPECT_EQ(net::ChooseAdapter(listed, c.saved), c.expected) << c.what;
    // With only loopback listed, or nothing at all, the result is 0.
    EXPECT_EQ(net::ChooseAdapter({{"127.0.0.1", "255.0.0.0", true}}, {}), 0);
    EXPECT_EQ(net::ChooseAdapter({}, {}), 0);
}

TEST(Ipv4, ASavedIndexOutsideTheListSelectsTheFirstEntry) {
    // A saved index is kept only when 0 <= saved < count; anything else, including any index into
    // an empty list, gives 0.
    const std::tuple<std::int32_t, std::size_t, std::int32_t> cases[] = {
        {2, 3, 2}, {3, 3, 0}, {5, 3, 0}, {-1, 3, 0}, {0, 0, 0}, {1, 0, 0}};
    for (const auto& [saved, count, expected] : cases)
        EXPECT_EQ(net::SelectAdapter(saved, count), expected) << saved << " of " << count;
}

class AdaptersTest : public ::testing::Test {
protected:
    // adapters: what the system would report.
    TForm1& Start(std::vector<net::AdapterAddress> adapters = {{"127.0.0.1", "255.0.0.0", true}}) {
        // Each call builds a new TForm1 over the fixture's directory and replaces the previous
        // form; by default the system reports loopback only.
        TForm1::Options options = LoopbackOptions(dir);
        options.adapters = std::move(adapters);
        form = std::make_unique<TForm1>(options);
        return *form;
    }
    QStringList Items(QComboBox* box) const {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // Compares the raw file, so line endings and key order count; "<missing>" means no file was
    // written.
    QByteArray Config() const {
        QFile file(dir.filePath(QStringLiteral("config.cfg")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    const std::vector<net::AdapterAddress> threeAddresses = {
        {"192.168.1.20", "255.255.255.0"}, {"2.0.0.10", "255.0.0.0"}, {"127.0.0.1", "255.0.0.0"}};
};

// The machine's own adapters, read without a window: no test window lists them.
TEST(SystemAdapters, TheListHoldsTheLoopbackAddressLastWithItsBroadcast) {
    const net::AdapterLists lists = net::BuildAdapterLists(SystemAdapters());
    const auto loopback = std::find(lists.ipItems.begin(), lists.ipItems.end(),
                                    "Host Address:127.0.0.1 NetMask:255.0.0.0");
    ASSERT_NE(loopback, lists.ipItems.end());
    // Loopback entries are kept last, so every item from the loopback entry on starts with 127.
    for (auto item = loopback; item != lists.ipItems.end(); ++item)
        EXPECT_EQ(item->rfind("Host Address:127.", 0), 0u) << "only loopback after loopback";
    const auto index = static_cast<std::size_t>(loopback - lists.ipItems.begin());
    // sendItems and ipItems are parallel, so the same index yields loopback's broadcast.
    EXPECT_EQ(lists.sendItems.at(index), "127.255.255.255");
    EXPECT_EQ(lists.sendItems.size(), lists.ipItems.size());
    const auto log = std::find(lists.logLines.begin(), lists.logLines.end(), "IP Addr:127.0.0.1");
    ASSERT_NE(log, lists.logLines.end());
    ASSERT_NE(log + 1, lists.logLines.end());
    // In the log, the mask line directly follows its address line.
    EXPECT_EQ(*(log + 1), "MASK Addr:255.0.0.0");
}

TEST_F(AdaptersTest, PickingTheSecondEntrySelectsItsBroadcastAndSavesIt) {
    TForm1& f = Start();
    // Fills both boxes and selects entry 0 without writing config.cfg.
    f.net().ListLocalAdapters(threeAddresses);
    EXPECT_EQ(Items(f.ComboBoxSend),
              QStringList({"192.168.1.255", "2.255.255.255", "127.255.255.255"}));
    EXPECT_EQ(f.ComboBox_IP->currentIndex(), 0);
    EXPECT_EQ(f.ComboBoxSend->currentText(), QStringLiteral("192.168.1.255"));
    EXPECT_EQ(Config(), QByteArray("<missing>")) << "listing saves nothing";

    f.ComboBox_IP->setFocus();
    // Moving the IP box to entry 1 selects the matching broadcast, stores the index in the
    // language settings and saves index and address with CRLF line endings.
    QTest::keyClick(f.ComboBox_IP, Qt::Key_Down);
    EXPECT_EQ(f.ComboBox_IP->currentIndex(), 1);
    EXPECT_EQ(f.ComboBoxSend->currentText(), QStringLiteral("2.255.255.255"));
    EXPECT_EQ(f.language().AdapterIndex, 1);
    EXPECT_EQ(Config(), QByteArray("[General]\r\nIP=1\r\nIPAddress=2.0.0.10\r\n"));
}

TEST_F(AdaptersTest, AFirstStartSelectsTheRealAdapterAndSaysSoWhenOnlyLoopbackIsUp) {
    // The loopback adapter reported first is listed last, so the real adapter is entry 0 and is
    // selected, and no loopback note is logged.
    TForm1& f = Start(std::vector<net::AdapterAddress>{{"127.0.0.1", "255.0.0.0", true},
                                                       {"192.168.1.20", "255.255.255.0"}});
    EXPECT_EQ(Items(f.ComboBoxSend), QStringList({"192.168.1.255", "127.255.255.255"}));
    EXPECT_EQ(f.ComboBoxSend->currentText(), QStringLiteral("192.168.1.255"));
    EXPECT_FALSE(f.Message->toPlainText().contains(QStringLiteral("loopback")));

    // Start again replaces the form. With the real adapter's link down it is still the one
    // selected, and exactly one log line contains "except loopback".
    TForm1& g = Start(std::vector<net::AdapterAddress>{
        {"127.0.0.1", "255.0.0.0", true},
        {"192.168.1.20", "255.255.255.0", false, false}}); // cable out
    EXPECT_EQ(g.ComboBoxSend->currentText(), QStringLiteral("192.168.1.255"));
    const QStringList lines = g.Message->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.filter(QStringLiteral("except loopback")).size(), 1)
        << g.Message->toPlainText().toStdString();
}

TEST_F(AdaptersTest, TheSavedAdapterIsFoundByItsAddressAfterAnotherWasPluggedIn) {
    QFile config(dir.filePath(QStringLiteral("config.cfg")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[General]\r\nIP=0\r\nIPAddress=2.0.0.10\r\n");
    config.close();
    TForm1& f = Start(std::vector<net::AdapterAddress>{
        {"192.168.7.1", "255.255.255.0"}, {"2.0.0.10", "255.0.0.0"}, {"127.0.0.1", "255.0.0.0"}});
    // A new adapter now holds entry 0; the saved address, not the saved index 0, decides the
    // selection.
    EXPECT_EQ(f.ComboBoxSend->currentText(), QStringLiteral("2.255.255.255"));
}

TEST_F(AdaptersTest, ASavedIndexBeyondTheListFallsBackToTheFirstEntry) {
    QFile config(dir.filePath(QStringLiteral("config.cfg")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[General]\r\nIP=5\r\n");
    config.close();
    TForm1& f = Start();
    // The saved 5 is loaded before any listing, so the listing below must correct it.
    f.language().ReadAdapterIndex();
    ASSERT_EQ(f.language().AdapterIndex, 5);
    f.net().ListLocalAdapters(threeAddresses);
    // Out of range for three entries, the index falls back to 0 both in the settings and in the
    // two boxes.
    EXPECT_EQ(f.language().AdapterIndex, 0);
    EXPECT_EQ(f.ComboBox_IP->currentIndex(), 0);
    EXPECT_EQ(f.ComboBoxSend->currentIndex(), 0);

    // An empty listing clears the IP box and leaves no address to send to.
    f.net().ListLocalAdapters({});
    EXPECT_EQ(f.ComboBox_IP->count(), 0);
    EXPECT_EQ(f.ComboBoxSend->currentText(), QString()) << "no adapter: nowhere to send";
}

} // namespace
