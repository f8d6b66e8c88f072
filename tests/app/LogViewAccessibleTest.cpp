// The message log as a screen reader reads it: a read-only multi-line text box whose text,
// lines, characters, words and selection are the box's, with and without the notice row and
// after lines were dropped, read from the rows kept; the name the window gives it stays.

#include "app/AccessibleNames.h"
#include "common/TestWindow.h"
#include "ui/AccessibleTextPiece.h"
#include "ui/LogView.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

enum class Direction { Before, At, After };

struct Piece {
    QString text;
    int start = -1, end = -1;
    bool operator==(const Piece&) const = default;
};

void PrintTo(const Piece& piece, std::ostream* out) {
    *out << '"' << piece.text.toStdString() << "\" " << piece.start << ".." << piece.end;
}

Piece Read(const QAccessibleTextInterface& text, Direction direction, int offset,
           QAccessible::TextBoundaryType type) {
    Piece piece;
    switch (direction) {
    case Direction::Before:
        piece.text = text.textBeforeOffset(offset, type, &piece.start, &piece.end);
        break;
    case Direction::At:
        piece.text = text.textAtOffset(offset, type, &piece.start, &piece.end);
        break;
    case Direction::After:
        piece.text = text.textAfterOffset(offset, type, &piece.start, &piece.end);
        break;
    }
    return piece;
}

class LogViewAccessibleTest : public ::testing::Test {
protected:
    void Make(int capacity, const QStringList& lines) {
        view = std::make_unique<LogView>(capacity);
        view->SetNoticeText(
            [](qint64 dropped) { return QStringLiteral("dropped %1").arg(dropped); });
        view->AppendLines(lines);
        view->Refresh();
    }

    QAccessibleInterface* Accessible() const {
        return QAccessible::queryAccessibleInterface(view.get());
    }
    QAccessibleTextInterface* Text() const { return Accessible()->textInterface(); }

    struct Range {
        int start = 0, end = 0;
        bool operator==(const Range&) const = default;
    };
    Range Selection() const {
        Range range;
        Text()->selection(0, &range.start, &range.end);
        return range;
    }

    std::unique_ptr<LogView> view;
};

TEST_F(LogViewAccessibleTest, IsAReadOnlyMultiLineTextBox) {
    Make(10, {QStringLiteral("first"), QStringLiteral("second")});
    QAccessibleInterface* box = Accessible();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_TRUE(box->state().readOnly);
    EXPECT_TRUE(box->state().multiLine);
    EXPECT_TRUE(box->state().selectableText);
    EXPECT_FALSE(box->state().editable);
    ASSERT_NE(box->textInterface(), nullptr);
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("first\nsecond"));
    EXPECT_EQ(Text()->cursorPosition(), Text()->characterCount()) << "read on from the end";
}

// Lines, characters, words and sentences at, before and after every offset are what Qt reads
// in the whole text, though only the rows around the offset are read.
TEST_F(LogViewAccessibleTest, ReadsAsQtReadsTheWholeText) {
    struct Case {
        const char* name;
        int capacity;
        QStringList lines;
        const char* plain; // toPlainText()
    };
    const Case cases[] = {
        {"lines, one empty",
         8,
         {"alpha beta. Gamma!", "", "  delta  ", "消息日志 ok.", "last"},
         "alpha beta. Gamma!\n\n  delta  \n消息日志 ok.\nlast"},
        {"notice after lines dropped",
         3,
         {"gone one", "gone two", "kept one. Two", "", "end word"},
         "dropped 2\nkept one. Two\n\nend word"},
        {"one line", 3, {"single"}, "single"},
    };
    const QAccessible::TextBoundaryType types[] = {
        QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
        QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.capacity, c.lines);
        const QString plain = QString::fromUtf8(c.plain);
        ASSERT_EQ(view->toPlainText(), plain);
        EXPECT_EQ(Text()->characterCount(), plain.size());
        EXPECT_EQ(Text()->text(0, Text()->characterCount()), plain);
        EXPECT_EQ(Text()->text(3, 12), plain.mid(3, 9));
        const AccessibleTextPiece whole(plain); // Qt's own reading of the whole text
        for (QAccessible::TextBoundaryType type : types)
            for (Direction direction : {Direction::Before, Direction::At, Direction::After})
                for (int offset = -1; offset <= plain.size() + 1; ++offset) {
                    // -1 stands for the end. At the end, Qt's own reading of a word or
                    // sentence never comes back: see WhereTheRowsGiveTheAnswer.
                    const int end = plain.size(), at = offset == -1 ? end : offset;
                    if (direction == Direction::At && at == end &&
                        (type == QAccessible::WordBoundary ||
                         type == QAccessible::SentenceBoundary))
                        continue;
                    EXPECT_EQ(Read(*Text(), direction, offset, type),
                              Read(whole, direction, at, type))
                        << "boundary " << type << ", direction " << int(direction) << ", offset "
                        << offset;
                }
    }
}

// Where the box's rows give the answer: no line before the first or after the last, and at
// the end the word or sentence that ends there.
TEST_F(LogViewAccessibleTest, WhereTheRowsGiveTheAnswer) {
    struct Case {
        const char* name;
        QStringList lines;
        QAccessible::TextBoundaryType type;
        Direction direction;
        int offset;
        Piece expected;
    };
    constexpr auto kLine = QAccessible::LineBoundary;
    const Case cases[] = {
        {"empty box", {}, kLine, Direction::At, 0, {}},
        {"one empty line", {""}, kLine, Direction::At, 0, {"", 0, 0}},
        {"before a first empty line", {"", "a"}, kLine, Direction::Before, 0, {}},
        {"at a first empty line", {"", "a"}, kLine, Direction::At, 0, {"\n", 0, 1}},
        {"at a last empty line", {"a", ""}, kLine, Direction::At, 2, {"", 2, 2}},
        {"after a last empty line", {"a", ""}, kLine, Direction::After, 2, {}},
        {"after the last line", {"a", "b"}, kLine, Direction::After, 3, {}},
        {"the line at the end", {"a", "bc"}, kLine, Direction::At, -1, {"bc", 2, 4}},
        {"the word at the end",
         {"first", "last word"},
         QAccessible::WordBoundary,
         Direction::At,
         15,
         {"word", 11, 15}},
        {"the sentence at the end",
         {"first", "last word"},
         QAccessible::SentenceBoundary,
         Direction::At,
         -1,
         {"last word", 6, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(4, c.lines);
        EXPECT_EQ(Read(*Text(), c.direction, c.offset, c.type), c.expected);
    }
}

TEST_F(LogViewAccessibleTest, SelectionIsTheBoxsWholeLines) {
    Make(4, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    EXPECT_EQ(Text()->selectionCount(), 0);

    view->selectAll();
    EXPECT_EQ(Text()->selectionCount(), 1);
    EXPECT_EQ(Selection(), (Range{0, 13}));

    // Selected from the reader: every line touched, whole.
    Text()->setSelection(0, 5, 6);
    EXPECT_EQ(view->SelectedText(), QStringLiteral("two"));
    EXPECT_EQ(Selection(), (Range{4, 7}));
    Text()->setSelection(0, 9, 2);
    EXPECT_EQ(view->SelectedText(), QStringLiteral("one\ntwo\nthree"));
    Text()->addSelection(4, 8); // "two\n": the line ends before the next
    EXPECT_EQ(view->SelectedText(), QStringLiteral("two"));
    EXPECT_EQ(Text()->selectionCount(), 1);

    // The selection stays on its line while older lines go, and goes with it.
    view->AppendLines({QStringLiteral("four"), QStringLiteral("five")});
    ASSERT_EQ(view->Row(0), QStringLiteral("dropped 1"));
    EXPECT_EQ(Selection(), (Range{10, 13}));
    view->AppendLines({QStringLiteral("six")});
    EXPECT_EQ(Text()->selectionCount(), 0);

    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (Range{0, Text()->characterCount()})) << "the notice row too";
    Text()->removeSelection(0);
    EXPECT_EQ(Text()->selectionCount(), 0);
    EXPECT_EQ(view->SelectedText(), QString());
    Text()->setSelection(0, 3, 3);
    EXPECT_EQ(Text()->selectionCount(), 0) << "an empty range selects no line";
}

TEST_F(LogViewAccessibleTest, TheWindowsBoxKeepsTheNameTheWindowGivesIt) {
    TestWindow window;
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(window.form->Message);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("消息日志"));
    ApplyAccessibleNames(*window.form, QStringLiteral("ENU"));
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Message log"));
}

} // namespace
