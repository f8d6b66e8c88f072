#pragma once
// The message log as assistive technology sees it: a read-only multi-line text box, as the
// plain text box it replaced reported itself (role EditableText, states readOnly, multiLine
// and selectableText), with its text read line by line from the rows kept, its whole-line
// selection and its changes.

#include "ui/LogTextChanges.h"

#include <QAccessibleWidget>

#include <vector>

class LogView;

class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view);

    // Makes every LogView answer with one of these; called by each LogView, acts once.
    static void Install();

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // Lines are selected whole: a selection covers every line it touches.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;

    // The box has no caret; reading goes on from the end, where new lines come.
    int cursorPosition() const override;
    void setCursorPosition(int position) override;

    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;

    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    LogView* View() const;
    // The text piece `step` pieces of that kind away from the one holding the offset.
    QString Piece(int offset, QAccessible::TextBoundaryType boundaryType, int step,
                  int* startOffset, int* endOffset) const;
};

// Tells assistive technology what changed in the box's text; call only while
// QAccessible::isActive().
void ReportTextChanges(LogView* box, const std::vector<TextChange>& changes);
