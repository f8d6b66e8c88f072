// The VIEW grid follows a console's stream as it comes, against the node simulator on loopback
// with the window's own tick: each paint of the grid draws exactly the cells whose level
// changed since the one before, the grid ends on the last frame sent, and a stream whose levels
// stand still paints the grid once.

#include "ConsoleFixture.h"

#include "app/TForm1.h"
#include "sim/DmxSource.h"
#include "sim/NodeSimulator.h"
#include "ui/LevelGrid.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <array>
#include <bitset>
#include <functional>
#include <string>

namespace {

constexpr std::uint16_t kUniverse = 3;
constexpr int kFrameMs = 23; // 44 frames a second

// Frame k moves every seventh channel, a different seventh each frame, one step up: a cell
// never returns to a level it showed, so what changed between two paints is what differs.
std::array<std::uint8_t, 512> MovingFrame(int k) {
    std::array<std::uint8_t, 512> levels{};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int moves = k / 7 + (static_cast<int>(i % 7) < k % 7 ? 1 : 0);
        levels[i] = static_cast<std::uint8_t>(moves + static_cast<int>(i % 3));
    }
    return levels;
}

// Per paint of the grid, what changed since the paint before and what the paint drew.
class GridPaints : public QObject {
public:
    explicit GridPaints(LevelGrid* grid) : grid_(grid) {
        grid_->viewport()->installEventFilter(this);
        shown_ = Levels();
        grid_->TakePainted();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            Check();
        return false;
    }
    // The paint before this one drew exactly what changed in view before it.
    void Check() {
        const LevelGrid::Painted painted = grid_->TakePainted();
        if (painted.passes > 0) {
            EXPECT_TRUE(painted.cells == expected_)
                << "paint " << passes
                << ": painted, not changed:" << Channels(painted.cells & ~expected_)
                << "; changed, not painted:" << Channels(expected_ & ~painted.cells);
            ++passes;
            if (expected_.any())
                ++changedPasses;
        }
        const std::array<std::uint8_t, 512> now = Levels();
        expected_.reset();
        const QRect levelArea(QPoint(grid_->columnWidth(0), grid_->RowHeight()),
                              grid_->viewport()->rect().bottomRight());
        for (int c = 1; c <= 512; ++c) {
            const auto i = static_cast<std::size_t>(c - 1);
            const QRect cell = grid_->CellRect((c - 1) / 16 + 1, (c - 1) % 16 + 1);
            expected_[i] = now[i] != shown_[i] && cell.intersects(levelArea);
        }
        shown_ = now;
    }
    static std::string Channels(const std::bitset<512>& cells) {
        std::string text;
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i])
                text += ' ' + std::to_string(i + 1);
        return text;
    }
    std::array<std::uint8_t, 512> Levels() const {
        std::array<std::uint8_t, 512> levels{};
        for (int c = 1; c <= 512; ++c)
            levels[static_cast<std::size_t>(c - 1)] = grid_->Level(c);
        return levels;
    }
    int passes = 0, changedPasses = 0;

private:
    LevelGrid* grid_;
    std::array<std::uint8_t, 512> shown_{};
    std::bitset<512> expected_;
};

class LiveGrid : public ConsoleFixture {
protected:
    void SetUp() override { StartConsoles(1, kUniverse, true); }

    // Sends frame(k) for k = 0 … count − 1 at 44 frames a second; returns the last one.
    std::array<std::uint8_t, 512>
    Stream(int count, const std::function<std::array<std::uint8_t, 512>(int)>& frame) {
        std::array<std::uint8_t, 512> last{};
        QTimer sender;
        sender.setTimerType(Qt::PreciseTimer);
        int k = 0;
        QObject::connect(&sender, &QTimer::timeout, &sender, [&] {
            last = frame(k);
            ConsoleSends(0, kUniverse, last);
            if (++k == count)
                sender.stop();
        });
        sender.start(kFrameMs);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sender.isActive(); }, 20000));
        return last;
    }
    bool GridShows(const std::array<std::uint8_t, 512>& levels) const {
        for (int c = 1; c <= 512; ++c)
            if (form->StringGrid->Level(c) != levels[static_cast<std::size_t>(c - 1)])
                return false;
        return true;
    }
};

TEST_F(LiveGrid, EachPaintDrawsExactlyTheChangedCellsAndTheGridEndsOnTheLastFrame) {
    GridPaints paints(form->StringGrid);
    constexpr int kFrames = 88; // two seconds
    const std::array<std::uint8_t, 512> last = Stream(kFrames, MovingFrame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridShows(last); }, 2000))
        << "the grid shows the last frame";
    QTest::qWait(100); // its paint
    paints.Check();
    // One paint per tick that brought new levels: about 25 a second, not one.
    EXPECT_GE(paints.changedPasses, 30) << "in two seconds of frames";
    EXPECT_LE(paints.changedPasses, kFrames);
}

TEST_F(LiveGrid, AStillStreamPaintsTheGridOnce) {
    std::array<std::uint8_t, 512> still{};
    still.fill(128);
    GridPaints paints(form->StringGrid);
    Stream(44, [&still](int) { return still; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridShows(still); }, 2000));
    QTest::qWait(100);
    paints.Check();
    EXPECT_EQ(paints.changedPasses, 1);
    EXPECT_EQ(paints.passes, 1) << "nothing painted the grid after its first frame";
}

} // namespace
