// Fault-finding on the VIEW page: the flicker finder's marks, packet by packet; then through the
// real window against simulated consoles on loopback: a one-packet blip, a compared universe,
// a held snapshot and the exports.

#include "ConsoleFixture.h"

#include "app/TForm1.h"
#include "dmx/DmxPage.h"
#include "dmx/FlickerFinder.h"
#include "sim/DmxSource.h"
#include "sim/NodeSimulator.h"
#include "ui/LevelGrid.h"
#include "ui/LiveLabel.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <vector>

namespace {

using dmx::ChannelMove;

TEST(FlickerFinder, MarksHowEachChannelMovedSinceItWasArmed) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> levels; // channel 1, frame by frame after arming at 10
        ChannelMove move;
    } cases[] = {
        {"still", {10, 10, 10}, ChannelMove::Still},
        {"up", {10, 50}, ChannelMove::Up},
        {"down", {5}, ChannelMove::Down},
        {"one packet up, then back", {200, 10}, ChannelMove::Back},
        {"up, then below where it was", {50, 3}, ChannelMove::Down},
        {"several steps, then back", {11, 12, 11, 10, 10}, ChannelMove::Back},
    };
    for (const auto& c : cases) {
        dmx::FlickerFinder finder;
        dmx::DmxFrame frame{};
        frame.fill(10);
        EXPECT_FALSE(finder.Take(frame)) << "not armed";
        finder.Arm(frame);
        for (std::uint8_t level : c.levels) {
            frame[0] = level;
            finder.Take(frame);
        }
        EXPECT_EQ(finder.Move(0), c.move) << c.name;
        EXPECT_EQ(finder.Move(1), ChannelMove::Still) << c.name;
        EXPECT_EQ(finder.MovedCount(), c.move == ChannelMove::Still ? 0u : 1u) << c.name;
        finder.Clear();
        EXPECT_EQ(finder.Move(0), ChannelMove::Still) << c.name << ", cleared";
    }
}

constexpr std::uint16_t kWatched = 3, kCompared = 4;

class ViewToolsEndToEnd : public ConsoleFixture {
protected:
    void SetUp() override {
        StartConsoles(2, kWatched);
        steady.assign(512, 40);
    }
    // One frame from a console, and its arrival on the grid (level data waits for the tick).
    void Send(int node, std::uint16_t universe, const std::vector<std::uint8_t>& levels) {
        const QString line = QStringLiteral("Receive from IP%1 OpDmx:")
                                 .arg(simulator->node(node).Address().toString());
        const auto lines = [&] { return form->Message->toPlainText().count(line); };
        const qsizetype before = lines();
        ConsoleSends(node, universe, levels);
        if (universe == kWatched)
            ASSERT_TRUE(QTest::qWaitFor([&] { return lines() > before; }, 5000));
        else
            QTest::qWait(100); // not logged: the page watches another universe
        QTest::qWait(60);      // the tick that shows it
    }
    std::vector<int> Marked(LevelGrid::Mark mark) const {
        std::vector<int> channels;
        for (int c = 1; c <= 512; ++c)
            if (form->StringGrid->MarkOf(c) == mark)
                channels.push_back(c);
        return channels;
    }
    std::vector<int> MarkedAtAll() const {
        std::vector<int> channels;
        for (int c = 1; c <= 512; ++c)
            if (form->StringGrid->MarkOf(c) != LevelGrid::Mark::None)
                channels.push_back(c);
        return channels;
    }

    std::vector<std::uint8_t> steady = std::vector<std::uint8_t>(512);
};

TEST_F(ViewToolsEndToEnd, AOnePacketBlipIsMarkedMovedAndCameBackAndNothingElse) {
    for (int k = 0; k < 3; ++k)
        Send(0, kWatched, steady);
    QTest::mouseClick(form->SpeedButtonFlicker, Qt::LeftButton);
    // The blip and the frame after it back to back: most often both come in one tick, so the
    // grid never shows 255; the finder sees every packet.
    std::vector<std::uint8_t> blip = steady;
    blip[6] = 255;
    ConsoleSends(0, kWatched, blip);
    for (int k = 0; k < 3; ++k)
        Send(0, kWatched, steady);
    EXPECT_EQ(Marked(LevelGrid::Mark::Back), std::vector<int>{7});
    EXPECT_EQ(MarkedAtAll(), std::vector<int>{7});
    // A screen reader hears the mark with the level.
    QAccessibleInterface* cell =
        QAccessible::queryAccessibleInterface(form->StringGrid)->tableInterface()->cellAt(0, 6);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->text(QAccessible::Description).isEmpty());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(form->StringGrid)
                    ->tableInterface()
                    ->cellAt(0, 5)
                    ->text(QAccessible::Description)
                    .isEmpty());
    form->StringGrid->SetCurrentChannel(7);
    form->FlushScreen();
    EXPECT_TRUE(form->LabelViewDetails->LiveText().contains(QStringLiteral("came back to 40")) ||
                form->LabelViewDetails->LiveText().contains(QStringLiteral("回到 40")))
        << form->LabelViewDetails->LiveText().toStdString();

    // A channel that stays up is marked up; clearing takes every mark away.
    std::vector<std::uint8_t> up = steady;
    up[99] = 41;
    Send(0, kWatched, up);
    EXPECT_EQ(Marked(LevelGrid::Mark::Up), std::vector<int>{100});
    QTest::mouseClick(form->SpeedButtonFlicker, Qt::LeftButton);
    EXPECT_TRUE(MarkedAtAll().empty());
}

TEST_F(ViewToolsEndToEnd, ACompareMarksExactlyTheChannelsThatDifferAndShowsBothLevels) {
    form->Edit_compareuni->setText(QString::number(kCompared));
    std::vector<std::uint8_t> other = steady;
    other[4] = 0;
    other[99] = 99;
    other[511] = 255;
    Send(0, kWatched, steady);
    Send(1, kCompared, other);
    Send(0, kWatched, steady);
    EXPECT_EQ(Marked(LevelGrid::Mark::Differs), (std::vector<int>{5, 100, 512}));
    EXPECT_EQ(MarkedAtAll(), (std::vector<int>{5, 100, 512}));
    form->StringGrid->SetCurrentChannel(100);
    form->FlushScreen();
    const QString details = form->LabelViewDetails->LiveText();
    EXPECT_TRUE(details.contains(QStringLiteral("100: 40"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("4: 99"))) << details.toStdString();

    // The same levels on both: no mark; an empty box compares with nothing.
    Send(1, kCompared, steady);
    EXPECT_TRUE(MarkedAtAll().empty());
    Send(1, kCompared, other);
    form->Edit_compareuni->clear();
    EXPECT_TRUE(MarkedAtAll().empty());
}

TEST_F(ViewToolsEndToEnd, AHeldSnapshotSaysWhetherTheUniverseStillMatchesIt) {
    Send(0, kWatched, steady);
    QTest::mouseClick(form->SpeedButtonHold, Qt::LeftButton);
    Send(0, kWatched, steady);
    const auto details = [this] { return form->LabelViewDetails->LiveText(); };
    EXPECT_TRUE(details().contains(QStringLiteral("matches live")) ||
                details().contains(QStringLiteral("与实时一致")))
        << details().toStdString();
    std::vector<std::uint8_t> changed = steady;
    changed[8] = 1;
    changed[300] = 2;
    Send(0, kWatched, changed);
    EXPECT_TRUE(details().contains(QStringLiteral("2")) &&
                details().contains(QStringLiteral("9, 301")))
        << details().toStdString();
    form->StringGrid->SetCurrentChannel(9);
    form->FlushScreen();
    EXPECT_TRUE(details().contains(QStringLiteral(": 40")))
        << "the held level of channel 9: " << details().toStdString();
    QTest::mouseClick(form->SpeedButtonHold, Qt::LeftButton);
    EXPECT_FALSE(details().contains(QStringLiteral("9, 301"))) << details().toStdString();
}

TEST_F(ViewToolsEndToEnd, ExportsTheLevelsAndTheListsAsCsv) {
    std::vector<std::uint8_t> levels = steady;
    levels[0] = 255;
    Send(0, kWatched, levels);
    QTest::qWait(300); // the lists' next refresh
    const QString levelsPath = dir.filePath(QStringLiteral("levels.csv"));
    ASSERT_TRUE(form->dmx().viewTools.ExportTo(ViewTools::Export::Levels, levelsPath));
    QFile file(levelsPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(rows.size(), 514); // heading, 512 channels, the end of the last line
    EXPECT_EQ(rows[0], QStringLiteral("channel,level"));
    EXPECT_EQ(rows[1], QStringLiteral("1,255"));
    EXPECT_EQ(rows[512], QStringLiteral("512,40"));

    const QString sourcesPath = dir.filePath(QStringLiteral("sources.csv"));
    ASSERT_TRUE(form->dmx().viewTools.ExportTo(ViewTools::Export::Sources, sourcesPath));
    QFile sources(sourcesPath);
    ASSERT_TRUE(sources.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(sources.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("IP,"))) << text.toStdString();
    EXPECT_TRUE(text.contains(simulator->node(0).Address().toString())) << text.toStdString();

    // A folder that cannot be written: said in the log, the earlier file kept.
    EXPECT_FALSE(form->dmx().viewTools.ExportTo(
        ViewTools::Export::Levels, dir.filePath(QStringLiteral("no/such/levels.csv"))));
    EXPECT_TRUE(form->Message->toPlainText().contains(QStringLiteral("Export to")));
}

} // namespace
