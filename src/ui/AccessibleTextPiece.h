#pragma once
// A plain text as a screen reader reads it, with Qt's own rules for characters, words, lines
// and sentences: the log box answers from a few rows at a time through it.

#include <QAccessibleInterface>
#include <QRect>
#include <QString>

#include <utility>

class AccessibleTextPiece : public QAccessibleTextInterface {
public:
    explicit AccessibleTextPiece(QString text) : text_(std::move(text)) {}

    QString text(int startOffset, int endOffset) const override {
        return text_.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(text_.size()); }

    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QString text_;
};
