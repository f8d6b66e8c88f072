/*
 * Checks the IPv4 helpers and how the main window lists local adapters. ParseDotted and
 * FormatDotted convert between dotted text and a 32-bit value. BuildAdapterLists turns address and
 * mask pairs into the broadcast, display and log lists, and SelectAdapter keeps a saved index only
 * when it fits the list. The fixture tests build a TForm1 whose settings live in a temporary
 * folder. They feed ListLocalAdapters a fixed list and check both combo boxes, the stored
 * AdapterIndex and the bytes of config.cfg.
 */
#include "app/Language.h"
#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "net/Ipv4.h"
#include "net/NetTools.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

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

// A saved index is kept only when it lies in 0..count-1; with an empty list every index gives 0.
TEST(Ipv4, ASavedIndexOutsideTheListSelectsTheFirstEntry) {
    const std::tuple<std::int32_t, std::size_t, std::int32_t> cases[] = {
        {2, 3, 2}, {3, 3, 0}, {5, 3, 0}, {-1, 3, 0}, {0, 0, 0}, {1, 0, 0}};
    for (const auto& [saved, count, expected] : cases)
        EXPECT_EQ(net::SelectAdapter(saved, count), expected) << saved << " of " << count;
}

class AdaptersTest : public ::testing::Test {
protected:
    // Each call replaces the previous window, which reads and writes its settings in dir.
    TForm1& Start() {
        TForm1::Options options = LoopbackOptions(dir);
        form = std::make_unique<TForm1>(options);
        return *form;
    }
    QStringList Items(QComboBox* box) const {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // Returns the marker text when config.cfg cannot be opened, so a test can tell "nothing saved"
    // from an empty file.
    QByteArray Config() const {
        QFile file(dir.filePath(QStringLiteral("config.cfg")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    const std::vector<net::AdapterAddress> threeAddresses = {
        {"192.168.1.20", "255.255.255.0"}, {"2.0.0.10", "255.0.0.0"}, {"127.0.0.1", "255.0.0.0"}};
};

// The two combo boxes run in step, so the loopback entry's index in ComboBox_IP also finds its
// broadcast in ComboBoxSend.
TEST_F(AdaptersTest, TheSystemListHoldsTheLoopbackAddressWithItsBroadcast) {
    TForm1& f = Start();
    const int loopback =
        f.ComboBox_IP->findText(QStringLiteral("Host Address:127.0.0.1 NetMask:255.0.0.0"));
    ASSERT_GE(loopback, 0) << Items(f.ComboBox_IP).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.ComboBoxSend->itemText(loopback), QStringLiteral("127.255.255.255"));
    EXPECT_EQ(f.ComboBoxSend->count(), f.ComboBox_IP->count());
    EXPECT_TRUE(f.Message->toPlainText().contains(
        QStringLiteral("IP Addr:127.0.0.1\nMASK Addr:255.0.0.0")));
}

// Listing selects entry 0 without saving anything; only a change of selection by the user stores
// the new index, written as CRLF-ended lines.
TEST_F(AdaptersTest, PickingTheSecondEntrySelectsItsBroadcastAndSavesIt) {
    TForm1& f = Start();
    f.net().ListLocalAdapters(threeAddresses);
    EXPECT_EQ(Items(f.ComboBoxSend),
              QStringList({"192.168.1.255", "2.255.255.255", "127.255.255.255"}));
    EXPECT_EQ(f.ComboBox_IP->currentIndex(), 0);
    EXPECT_EQ(f.ComboBoxSend->currentText(), QStringLiteral("192.168.1.255"));
    EXPECT_EQ(Config(), QByteArray("<missing>")) << "listing saves nothing";

    f.ComboBox_IP->setFocus();
    QTest::keyClick(f.ComboBox_IP, Qt::Key_Down);
    EXPECT_EQ(f.ComboBox_IP->currentIndex(), 1);
    EXPECT_EQ(f.ComboBoxSend->currentText(), QStringLiteral("2.255.255.255"));
    EXPECT_EQ(f.language().AdapterIndex, 1);
    EXPECT_EQ(Config(), QByteArray("[General]\r\nIP=1\r\n"));
}

// IP=5 is read as it stands, and listing three adapters pulls it back to 0 in both boxes and in
// AdapterIndex.
TEST_F(AdaptersTest, ASavedIndexBeyondTheListFallsBackToTheFirstEntry) {
    QFile config(dir.filePath(QStringLiteral("config.cfg")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[General]\r\nIP=5\r\n");
    config.close();
    TForm1& f = Start();
    f.language().ReadAdapterIndex();
    ASSERT_EQ(f.language().AdapterIndex, 5);
    f.net().ListLocalAdapters(threeAddresses);
    EXPECT_EQ(f.language().AdapterIndex, 0);
    EXPECT_EQ(f.ComboBox_IP->currentIndex(), 0);
    EXPECT_EQ(f.ComboBoxSend->currentIndex(), 0);

    // With no adapters both boxes are empty, so there is no broadcast address left to send to.
    f.net().ListLocalAdapters({});
    EXPECT_EQ(f.ComboBox_IP->count(), 0);
    EXPECT_EQ(f.ComboBoxSend->currentText(), QString()) << "no adapter: nowhere to send";
}

} // namespace
