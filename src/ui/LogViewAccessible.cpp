/*
 * Presents a LogView to assistive technology as a read-only multi-line text box. A factory
 * registered once hands out a LogViewAccessible for each LogView. Each text query builds a fresh
 * LogText from the view's notice and kept lines, so offsets always refer to what the view holds at
 * that moment, shown yet or not. Selections map character offsets onto whole rows through
 * SelectedRows and SelectRows. Line pieces come from row starts, and other pieces come from
 * AccessibleTextPiece over a few rows. ReportTextChanges turns TextChange records into Qt's
 * insert, remove and update events.
 */
#include "ui/LogViewAccessible.h"

#include "ui/AccessibleTextPiece.h"
#include "ui/LogText.h"
#include "ui/LogView.h"

#include <QAccessibleEvent>

#include <algorithm>

namespace {

QAccessibleInterface* Make(const QString& key, QObject* object) {
    // Answers only for the key naming LogView, and only when the object really is one. A null
    // result lets Qt answer the object in its usual way.
    if (key != QLatin1String(LogView::staticMetaObject.className()))
        return nullptr;
    auto* view = qobject_cast<LogView*>(object);
    return view ? new LogViewAccessible(view) : nullptr;
}

} // namespace

LogViewAccessible::LogViewAccessible(LogView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void LogViewAccessible::Install() {
    // A function-local static is initialized once, even across threads, so every LogView may call
    // Install but the factory is registered only the first time.
    static const bool installed = [] {
        QAccessible::installFactory(&Make);
        return true;
    }();
    Q_UNUSED(installed);
}

LogView* LogViewAccessible::View() const {
    // The cast holds because Make creates these only for objects that qobject_cast confirmed to be
    // LogViews.
    return static_cast<LogView*>(widget());
}

QAccessible::State LogViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString LogViewAccessible::text(QAccessible::Text t) const {
    // The value is the whole text, rows joined with '\n', the same as the view's toPlainText.
    if (t == QAccessible::Value)
        return View()->toPlainText();
    return QAccessibleWidget::text(t);
}

void* LogViewAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

// --- selection -------------------------------------------------------------------------------

void LogViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    int first = 0, last = 0;
    // Only selection 0 exists. With none, both offsets stay 0. The end is the last row's start
    // plus its length, so the '\n' after that row is left out.
    if (selectionIndex != 0 || !View()->SelectedRows(&first, &last))
        return;
    const LogText text = View()->Text();
    *startOffset = text.RowStart(first);
    *endOffset = text.RowStart(last) + static_cast<int>(text.Row(last).size());
}

int LogViewAccessible::selectionCount() const {
    int first = 0, last = 0;
    return View()->SelectedRows(&first, &last) ? 1 : 0;
}

void LogViewAccessible::addSelection(int startOffset, int endOffset) {
    // Adding replaces whatever was selected.
    setSelection(0, startOffset, endOffset); // one selection only, as in a plain text box
}

void LogViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        View()->SelectRows(0, -1);
}

void LogViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    const LogText text = View()->Text();
    const int length = text.Length();
    // Offsets may come reversed or outside the text; they are ordered and brought into 0..length
    // first.
    const int from = std::clamp(std::min(startOffset, endOffset), 0, length);
    const int to = std::clamp(std::max(startOffset, endOffset), 0, length);
    // An empty range clears the selection rather than selecting the row it sits in.
    if (from == to)
        View()->SelectRows(0, -1);
    else
        View()->SelectRows(text.RowAt(from), text.RowAt(to - 1));
}

int LogViewAccessible::cursorPosition() const {
    // The caret is reported at the very end, where new lines arrive.
    return characterCount();
}

// Ignored: there is no caret to move.
void LogViewAccessible::setCursorPosition(int /*position*/) {}

// --- text ------------------------------------------------------------------------------------

QString LogViewAccessible::text(int startOffset, int endOffset) const {
    const LogText text = View()->Text();
    // Mid takes a start and an end offset, as in Piece. An end of -1 asks for everything up to the
    // end of the text.
    return text.Mid(startOffset, endOffset < 0 ? text.Length() : endOffset);
}

int LogViewAccessible::characterCount() const {
    return View()->Text().Length();
}

QString LogViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    return Piece(offset, boundaryType, -1, startOffset, endOffset);
}

QString LogViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    return Piece(offset, boundaryType, 1, startOffset, endOffset);
}

QString LogViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    return Piece(offset, boundaryType, 0, startOffset, endOffset);
}

QString LogViewAccessible::Piece(int offset, QAccessible::TextBoundaryType boundaryType, int step,
                                 int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    const LogText text = View()->Text();
    const int length = text.Length();
    if (offset == -1) // by convention, the end of the text
        offset = length;
    // An empty box, or an offset before the start or past the end, finds no piece.
    if (text.RowCount() == 0 || offset < 0 || offset > length)
        return {};
    const int row = text.RowAt(offset);
    switch (boundaryType) {
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary: {
        // A line is a row and the '\n' that ends it.
        const int wanted = row + step;
        if (wanted < 0 || wanted >= text.RowCount())
            return {};
        *startOffset = text.RowStart(wanted);
        *endOffset = std::min(text.RowStart(wanted + 1), length);
        return text.Mid(*startOffset, *endOffset);
    }
    case QAccessible::NoBoundary:
        // The whole text is one piece, so nothing comes before or after it.
        if (step != 0)
            return {};
        *startOffset = 0;
        *endOffset = length;
        return text.Mid(0, length);
    default: {
        // Characters, words and sentences by Qt's own rules, looked for in the offset's row and
        // the rows on either side (past blank ones): a log line is one message.
        const auto blank = [&text](int r) { return text.Row(r).trimmed().isEmpty(); };
        int first = std::max(0, row - 1), last = std::min(text.RowCount() - 1, row + 1);
        // Widening past blank rows lets a word or sentence lookup reach the nearest text across
        // empty lines. For an offset in row 5 with rows 4 and 3 blank, first goes 4, then 3, then
        // 2.
        while (first > 0 && blank(first))
            --first;
        while (last < text.RowCount() - 1 && blank(last))
            ++last;
        const int from = text.RowStart(first);
        const int to = std::min(text.RowStart(last + 1), length);
        // The piece is scanned as text of its own, so its offsets start at 0 and are shifted back
        // by from.
        const AccessibleTextPiece piece(text.Mid(from, to));
        int inPiece = offset - from;
        // Qt's own reading never comes back from the word or sentence at the very end: this is
        // the one ending there.
        if (step == 0 && inPiece == piece.characterCount() && inPiece > 0 &&
            (boundaryType == QAccessible::WordBoundary ||
             boundaryType == QAccessible::SentenceBoundary))
            --inPiece;
        const QString found =
            step < 0   ? piece.textBeforeOffset(inPiece, boundaryType, startOffset, endOffset)
            : step > 0 ? piece.textAfterOffset(inPiece, boundaryType, startOffset, endOffset)
                       : piece.textAtOffset(inPiece, boundaryType, startOffset, endOffset);
        // A negative start means the piece found nothing; only found offsets are moved back to
        // positions in the whole text.
        if (*startOffset >= 0) {
            *startOffset += from;
            *endOffset += from;
        }
        return found;
    }
    }
}

// --- what the box has no use for -------------------------------------------------------------

QRect LogViewAccessible::characterRect(int /*offset*/) const {
    // No geometry is reported: an empty rectangle, and -1 for "no offset here".
    return {};
}

int LogViewAccessible::offsetAtPoint(const QPoint& /*point*/) const {
    return -1;
}

void LogViewAccessible::scrollToSubstring(int /*startIndex*/, int /*endIndex*/) {}

QString LogViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset; // plain text, one look throughout
    return {};
}

// --- changes ---------------------------------------------------------------------------------

void ReportTextChanges(LogView* box, const std::vector<TextChange>& changes) {
    // One event per change, sent in the order the changes are listed.
    for (const TextChange& change : changes) {
        // Removed lines are gone by now: spaces stand for them, as in Qt's own text boxes.
        const QString removed(change.removed, QLatin1Char(' '));
        // No removed count makes this a pure insertion. No inserted text makes it a pure removal.
        // Both make it a replacement. Removing 12 characters while inserting "x\n" sends an update
        // with 12 spaces for the old text.
        if (change.removed == 0) {
            QAccessibleTextInsertEvent event(box, change.position, change.inserted);
            QAccessible::updateAccessibility(&event);
        } else if (change.inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(box, change.position, removed);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(box, change.position, removed, change.inserted);
            QAccessible::updateAccessibility(&event);
        }
    }
}
