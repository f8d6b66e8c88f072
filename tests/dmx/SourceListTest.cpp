// The VIEW page's list of who sends the watched universe: two sources with their rates, gaps
// and changed levels, the warning while both send, a source shown as gone after 3 s and
// removed after 10 s. The window runs on a stepped clock: packets and ticks carry its time.

#include "DmxFixture.h"

#include "app/Language.h"
#include "app/TickSchedule.h"
#include "artnet/UdpEndpoint.h"
#include "sim/DmxSourcePlayer.h"
#include "sim/NodeSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using dmxtest::DmxFixture;
using namespace std::chrono_literals;

struct SimulatedSource {
    QString ip;
    int rate;     // packets per second
    int gapEvery; // one sequence number skipped every this many packets
    int sent = 0;
    std::uint8_t sequence = 0;
    TickSchedule::Clock::time_point next{};
};

class SourceList : public DmxFixture {
protected:
    void SetUp() override {
        // The shipped language files, so both languages' texts are the real ones.
        for (const char* name : {"lang_ch.ini", "lang_en.ini"})
            QFile::copy(QDir(QCoreApplication::applicationDirPath())
                            .filePath(QStringLiteral("../") + QLatin1String(name)),
                        dir.filePath(QLatin1String(name)));
        MakeForm([this] { return now; });
        ShowPage(form->TabSheet4);
        form->Edit_viewuni->setText(QStringLiteral("7"));
        ASSERT_TRUE(form->CreateTimer());
    }

    // Runs the sources' packets and the window's ticks in time order until `until`.
    void RunUntil(TickSchedule::Clock::time_point until) {
        for (;;) {
            SimulatedSource* due = nullptr;
            for (SimulatedSource& s : sources)
                if (s.rate > 0 && (!due || s.next < due->next))
                    due = &s;
            const auto tick = std::min(until, now + 20ms);
            if (!due || due->next > tick) {
                now = tick;
                form->TickTimerFired();
                if (now >= until)
                    return;
                continue;
            }
            now = due->next;
            if (due->sent > 0 && due->sent % due->gapEvery == 0)
                Advance(due->sequence); // one lost on the way
            Advance(due->sequence);
            std::vector<std::uint8_t> levels(512, 0);
            levels[0] = static_cast<std::uint8_t>(due->sent); // one level changes each packet
            Receive(dmxtest::ArtDmxDatagram(0x5000, due->sequence, 7, 0, levels), due->ip);
            ++due->sent;
            due->next = now + std::chrono::nanoseconds(1s) / due->rate;
        }
    }
    static void Advance(std::uint8_t& sequence) {
        sequence = sequence == 255 ? 1 : static_cast<std::uint8_t>(sequence + 1);
    }

    QTreeWidgetItem* Row(const QString& ip) {
        const auto found = form->ListViewSources->findItems(ip, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    void ExpectRow(const QString& ip, int rate, int errors, const QString& name = {}) {
        QTreeWidgetItem* row = Row(ip);
        ASSERT_NE(row, nullptr) << ip.toStdString();
        EXPECT_EQ(row->text(1), name);
        EXPECT_NEAR(row->text(2).toInt(), rate, 1) << ip.toStdString();
        EXPECT_EQ(row->text(4).toInt(), errors) << ip.toStdString();
        EXPECT_NEAR(row->text(5).toInt(), rate, 1) << ip.toStdString(); // levels changed
        EXPECT_FALSE(row->isDisabled()) << ip.toStdString();
    }
    void UseLanguage(const char* code) {
        QFile config(dir.filePath(QStringLiteral("config.cfg")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QByteArray("[Form1]\nLanguage=") + code + "\n");
        config.close();
        form->language().ApplyMainLanguage();
    }

    TickSchedule::Clock::time_point now{1h};
    std::vector<SimulatedSource> sources;
};

TEST_F(SourceList, TwoSourcesWithRatesGapsAndTheWarningThenOneGoneThenRemoved) {
    // 10.0.0.9 is a node the window knows by its reply.
    std::vector<std::uint8_t> reply(239, 0);
    const std::string id = "Art-Net", name = "Stage left rack";
    std::copy(id.begin(), id.end(), reply.begin());
    reply[9] = 0x21;
    const std::uint8_t ip[] = {10, 0, 0, 9};
    std::copy(ip, ip + 4, reply.begin() + 10);
    std::copy(name.begin(), name.end(), reply.begin() + 44);
    reply[201] = 0x02;
    reply[211] = 1;
    ShowPage(form->TabSheet1);
    Receive(reply, QStringLiteral("10.0.0.9"));
    ShowPage(form->TabSheet4);

    sources = {{QStringLiteral("10.0.0.9"), 44, 100}, {QStringLiteral("10.0.0.10"), 30, 100}};
    for (SimulatedSource& s : sources)
        s.next = now;
    const auto start = now;
    RunUntil(start + 5s + 100ms); // 220 and 150 packets: 2 and 1 gaps
    ASSERT_EQ(form->ListViewSources->topLevelItemCount(), 2);
    ExpectRow(QStringLiteral("10.0.0.9"), 44, 2, QString::fromStdString(name));
    ExpectRow(QStringLiteral("10.0.0.10"), 30, 1);
    EXPECT_EQ(form->LabelSourceWarning->text(),
              QStringLiteral("2 个信号源在发送域 7：合并或冲突")); // first start: Chinese

    UseLanguage("ENU");
    RunUntil(now + 400ms);
    EXPECT_EQ(form->LabelSourceWarning->text(),
              QStringLiteral("2 sources send universe 7: merging or a conflict"));
    EXPECT_EQ(form->ListViewSources->headerItem()->text(2), QStringLiteral("Packets/s"));

    // Another universe: its own sources only, none here.
    form->Edit_viewuni->setText(QStringLiteral("8"));
    RunUntil(now + 400ms);
    EXPECT_EQ(form->ListViewSources->topLevelItemCount(), 0);
    EXPECT_TRUE(form->LabelSourceWarning->text().isEmpty());
    form->Edit_viewuni->setText(QStringLiteral("7"));

    // 10.0.0.10 stops: still listed as sending just before 3 s, gone from 3 s on (the lists
    // refresh within 350 ms when nothing else repaints).
    sources[1].rate = 0;
    const auto lastPacket = sources[1].next - std::chrono::nanoseconds(1s) / 30;
    RunUntil(lastPacket + 2700ms);
    ASSERT_NE(Row(QStringLiteral("10.0.0.10")), nullptr);
    EXPECT_FALSE(Row(QStringLiteral("10.0.0.10"))->isDisabled());
    EXPECT_FALSE(form->LabelSourceWarning->text().isEmpty());
    RunUntil(lastPacket + 3400ms);
    ASSERT_NE(Row(QStringLiteral("10.0.0.10")), nullptr);
    EXPECT_TRUE(Row(QStringLiteral("10.0.0.10"))->isDisabled());
    EXPECT_TRUE(Row(QStringLiteral("10.0.0.10"))->text(3).startsWith(QStringLiteral("gone")));
    EXPECT_EQ(Row(QStringLiteral("10.0.0.10"))->text(2), QStringLiteral("0"));
    EXPECT_TRUE(form->LabelSourceWarning->text().isEmpty());
    ExpectRow(QStringLiteral("10.0.0.9"), 44, (sources[0].sent - 1) / 100,
              QString::fromStdString(name));

    RunUntil(lastPacket + 11500ms);
    EXPECT_EQ(Row(QStringLiteral("10.0.0.10")), nullptr);
    EXPECT_NE(Row(QStringLiteral("10.0.0.9")), nullptr);
}

// Every universe seen: collapsed at start under one row that counts them; expanded, a row per
// universe with its total rate and sources; a click on one makes the VIEW page watch it.
TEST_F(SourceList, EveryUniverseSeenCollapsedThenChosen) {
    for (int i = 0; i < 10; ++i) {
        now += 100ms;
        Receive(dmxtest::ArtDmxDatagram(0x5000, 0, 7, 0, dmxtest::Levels(1)), "10.0.0.9");
        Receive(dmxtest::ArtDmxDatagram(0x5000, 0, 7, 0, dmxtest::Levels(1)), "10.0.0.10");
        Receive(dmxtest::ArtDmxDatagram(0x5000, 0, 0x12, 1, dmxtest::Levels(1)), "10.0.0.11");
        form->TickTimerFired();
    }
    QTreeWidgetItem* all = form->ListViewUniverses->topLevelItem(0);
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(all->isExpanded());
    EXPECT_TRUE(all->text(0).endsWith(QStringLiteral("(2)"))) << all->text(0).toStdString();
    EXPECT_GT(all->childCount(), 0); // something to expand

    all->setExpanded(true);
    now += 1s;
    form->TickTimerFired();
    ASSERT_EQ(all->childCount(), 2);
    const QStringList universe7{all->child(0)->text(0), all->child(0)->text(2)};
    const QStringList universe274{all->child(1)->text(0), all->child(1)->text(2)};
    EXPECT_EQ(universe7, (QStringList{QStringLiteral("7"), QStringLiteral("2")}));
    EXPECT_EQ(universe274, (QStringList{QStringLiteral("274"), QStringLiteral("1")}));

    emit form->ListViewUniverses->itemClicked(all->child(1), 0);
    EXPECT_EQ(form->Edit_viewuni->text(), QStringLiteral("274"));
    EXPECT_EQ(page().monitor.ViewUniverse(), 274);
    emit form->ListViewUniverses->itemClicked(all, 0); // the heading row chooses nothing
    EXPECT_EQ(form->Edit_viewuni->text(), QStringLiteral("274"));
}

// The lists refresh every fifth tick: no figure on them is older than a fifth of a second and
// a tick's lateness.
TEST_F(SourceList, RefreshEveryFifthTick) {
    Receive(dmxtest::ArtDmxDatagram(0x5000, 0, 7, 0, dmxtest::Levels(1)), "10.0.0.9");
    SourceLists& lists = page().sourceLists;
    const auto ns = [](TickSchedule::Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    };
    const auto age = [this] { return Row(QStringLiteral("10.0.0.9"))->text(3); };
    lists.RefreshSourceList(ns(now));
    ASSERT_NE(Row(QStringLiteral("10.0.0.9")), nullptr);
    const QString first = age();

    struct Step {
        std::chrono::milliseconds after; // since the last refresh
        bool refreshed;
    };
    for (const Step& step : {Step{40ms, false}, Step{160ms, false}, Step{200ms, true},
                             Step{240ms, true}, Step{1000ms, true}}) {
        const QString before = age();
        const auto at = now + step.after;
        lists.RefreshSourceList(ns(at));
        EXPECT_EQ(age() != before, step.refreshed) << step.after.count() << " ms";
        if (step.refreshed)
            now = at;
    }
    EXPECT_NE(age(), first);
}

// The same through the network: the simulator's nodes 127.0.0.2 and .3 send universe 7 at 44
// and 30 packets/s, losing a number every 20 packets. The window's clock runs with the steady
// clock plus a step, so "gone" needs no 3-second sleep.
TEST(SourceListEndToEnd, TwoSimulatedSourcesThenOneStops) {
    QTemporaryDir dir;
    TickSchedule::Clock::duration step{};
    TForm1::Options o = LoopbackOptions(dir);
    o.tickClock = [&step] { return TickSchedule::Clock::now() + step; };
    TForm1 form(o);
    QStringList errors;
    form.errorDisplay = [&errors](const QString& m) { errors << m; };
    const std::uint16_t port = form.endpoint()->LocalPort();
    form.PageControl1->setCurrentWidget(form.TabSheet4);
    form.Edit_viewuni->setText(QStringLiteral("7"));
    ASSERT_TRUE(form.CreateTimer());

    sim::NodeSimulator::Options so;
    so.nodes = 2;
    so.port = port;
    so.bindBroadcast = false;
    sim::NodeSimulator simulator(so);
    QString error;
    ASSERT_TRUE(simulator.Start(&error)) << error.toStdString();
    sim::DmxSourcePlayer player(simulator, {{7, 44, 20}, {7, 30, 20}}, QHostAddress::LocalHost,
                                port);
    player.Start();
    const auto row = [&form](const char* ip) -> QTreeWidgetItem* {
        const auto found = form.ListViewSources->findItems(QLatin1String(ip), Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    };
    const std::pair<const char*, int> expected[] = {{"127.0.0.2", 44}, {"127.0.0.3", 30}};
    // Once a full second has been counted, each list shows its source's rate; a loaded machine
    // may take longer to get there, a wrong count never does.
    const auto ratesShown = [&] {
        for (const auto& [ip, rate] : expected) {
            const QTreeWidgetItem* r = row(ip);
            if (!r || std::abs(r->text(2).toInt() - rate) > 1)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(ratesShown, 10000))
        << (row("127.0.0.2") ? row("127.0.0.2")->text(2).toStdString() : "-") << " "
        << (row("127.0.0.3") ? row("127.0.0.3")->text(2).toStdString() : "-");
    // Sequence errors: one lost number every 20 packets, as many as were sent by now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.Sent(1) > 45; }, 10000));
    for (std::size_t k = 0; k < 2; ++k) {
        QTreeWidgetItem* r = row(expected[k].first);
        ASSERT_NE(r, nullptr) << expected[k].first;
        const auto sent = player.Sent(static_cast<int>(k));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return r->text(4).toInt() >= (sent - 1) / 20 - 1; }, 2000))
            << expected[k].first << ": " << r->text(4).toStdString();
        EXPECT_LE(r->text(4).toInt(), (player.Sent(static_cast<int>(k)) - 1) / 20 + 1)
            << expected[k].first;
        EXPECT_GE(r->text(4).toInt(), 1) << expected[k].first;
    }
    EXPECT_EQ(form.LabelSourceWarning->text(),
              QStringLiteral("2 sources send universe 7: merging or a conflict"));

    player.Stop(1);
    const std::int64_t stopped = player.Sent(1);
    step = std::chrono::seconds(3);
    ASSERT_NE(row("127.0.0.3"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row("127.0.0.3")->isDisabled(); }, 5000));
    EXPECT_EQ(player.Sent(1), stopped);
    ASSERT_NE(row("127.0.0.2"), nullptr);
    EXPECT_FALSE(row("127.0.0.2")->isDisabled());
    EXPECT_TRUE(form.LabelSourceWarning->text().isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
