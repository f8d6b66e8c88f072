// The log view: the newest lines in a bounded ring, named by number so a place and a selection
// stay on their lines while older ones go; the text as a text box gives it; what is on screen
// after many small appends (rows moved, only new ones painted) is what a full repaint paints;
// whole lines selected with the mouse or the keyboard and copied.

#include "ui/LogView.h"
#include "ui/LogLines.h"

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(LogLines, KeepTheNewestAndNumberThemFromTheLastClear) {
    LogLines lines(3);
    for (const char* text : {"a", "b", "c", "d", "e"})
        lines.Append(QString::fromLatin1(text));
    EXPECT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.Dropped(), 2);
    EXPECT_EQ(lines.FirstNumber(), 2);
    EXPECT_EQ(lines.EndNumber(), 5);
    EXPECT_EQ(lines.At(2), QStringLiteral("c"));
    EXPECT_EQ(lines.At(4), QStringLiteral("e"));
    EXPECT_EQ(lines.At(1), QString()); // dropped
    EXPECT_EQ(lines.At(5), QString()); // not yet written

    lines.Clear();
    lines.Append(QStringLiteral("f"));
    EXPECT_EQ(lines.Dropped(), 0);
    EXPECT_EQ(lines.At(0), QStringLiteral("f"));
}

TEST(LogView, GivesItsTextAsATextBoxDoes) {
    LogView view(100);
    EXPECT_EQ(view.toPlainText(), QString());
    EXPECT_EQ(view.blockCount(), 1); // an empty box has one empty row
    view.setPlainText(QStringLiteral("Message"));
    view.AppendLines({QStringLiteral("a\nb"), QStringLiteral("c\u2028d\u2029e"), QString()});
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Message\na\nb\nc\nd\ne\n"));
    EXPECT_EQ(view.blockCount(), 7);
    EXPECT_EQ(view.LastRow(), QString());
    view.clear();
    EXPECT_EQ(view.toPlainText(), QString());
    EXPECT_EQ(view.blockCount(), 1);
}

class LogViewOnScreen : public ::testing::Test {
protected:
    static constexpr int kCapacity = 40;

    void SetUp() override {
        view = std::make_unique<LogView>(kCapacity);
        view->SetNoticeText(
            [](qint64 dropped) { return QStringLiteral("dropped %1").arg(dropped); });
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->resize(240, 160);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void Append(int lines) {
        QStringList batch;
        for (int i = 0; i < lines; ++i, ++next)
            batch << QStringLiteral("line %1").arg(next) +
                         (!varyWidths     ? QString()
                          : next % 3 == 0 ? QString(30, QLatin1Char('x'))
                          : next % 5 == 0 ? QStringLiteral("\tWÄÖÜ ÿ 中文 gjpq")
                                          : QString());
        view->AppendLines(batch);
        view->Refresh();
        QApplication::processEvents(); // paints and flushes
    }

    // The viewport as the window's backing store holds it: what went to the screen.
    QImage OnScreen() const {
        const auto* image = static_cast<const QImage*>(view->backingStore()->paintDevice());
        const QRect area(view->viewport()->mapTo(view.get(), QPoint(0, 0)),
                         view->viewport()->size());
        return image->copy(area);
    }

    // What was on screen is what painting every row anew gives.
    void ExpectSameAsFullRepaint(const char* step) {
        const QImage shown = OnScreen();
        view->viewport()->repaint();
        EXPECT_TRUE(shown == OnScreen()) << step;
    }

    QString TopRow() const { return view->Row(view->verticalScrollBar()->value()); }

    std::unique_ptr<LogView> view;
    int next = 0;
    // Lines of changing widths: a short line painted where a long one was must clear it all.
    bool varyWidths = false;
};

TEST_F(LogViewOnScreen, WhatIsShownAfterSmallAppendsIsWhatAFullRepaintShows) {
    varyWidths = true;
    Append(2);
    ExpectSameAsFullRepaint("rows below the last, no scrolling yet");
    for (int batch = 1; batch <= 6; ++batch)
        Append(batch);
    EXPECT_TRUE(view->FollowsNewest());
    ExpectSameAsFullRepaint("scrolled with the newest lines");
    Append(30);
    EXPECT_EQ(view->Row(0), QStringLiteral("dropped %1").arg(next - kCapacity));
    ExpectSameAsFullRepaint("past the capacity, the oldest dropped");

    // Scrolled up, the same line stays on top while older ones go, and the selection with it.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - 5);
    QApplication::processEvents();
    const QString top = TopRow();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, 2));
    Append(3);
    EXPECT_FALSE(view->FollowsNewest());
    EXPECT_EQ(TopRow(), top);
    EXPECT_EQ(view->SelectedText(), top);
    ExpectSameAsFullRepaint("scrolled up while lines go, one selected");

    // Moved by the user a row at a time, then lines again.
    for (int step = 0; step < 2; ++step) {
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QApplication::processEvents();
    }
    Append(1);
    ExpectSameAsFullRepaint("scrolled down by the user");

    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    Append(2);
    EXPECT_TRUE(view->FollowsNewest());
    ExpectSameAsFullRepaint("back at the newest");
}

// Records how far right the viewport's paints reach.
class PaintReach : public QObject {
public:
    int right = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            right =
                std::max(right, static_cast<QPaintEvent*>(event)->region().boundingRect().right());
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(LogViewOnScreen, ShortLinesRepaintOnlyTheirWidthOnceALongLineScrolledAway) {
    Append(3);
    view->AppendLines({QString(200, QLatin1Char('x'))}); // wider than the view
    // One line at a time, so the long line passes through every row, the top one included.
    for (int i = 0; i < 2 * view->viewport()->height() / view->RowHeight() + 2; ++i)
        Append(1);
    ASSERT_TRUE(view->FollowsNewest());

    PaintReach reach;
    view->viewport()->installEventFilter(&reach);
    Append(1);
    EXPECT_GT(reach.right, 0);
    EXPECT_LT(reach.right, view->viewport()->width() / 2);
    ExpectSameAsFullRepaint("short lines after a long one");
}

TEST_F(LogViewOnScreen, WholeLinesAreSelectedAndCopied) {
    Append(5);
    const int row = view->RowHeight();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 2 * row + 2));
    EXPECT_EQ(view->SelectedText(), QStringLiteral("line 0\nline 1\nline 2"));

    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), view->toPlainText());
}

} // namespace
