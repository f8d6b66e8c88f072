#include "app/MessageLog.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {
const QString kNoticeStart = QStringLiteral("Older lines were removed from the screen: ");
} // namespace

MessageLog::MessageLog(QPlainTextEdit* box, std::unique_ptr<LogFile> file, QObject* parent)
    : QObject(parent), box_(box), file_(std::move(file)), flushTimer_(new QTimer(this)) {
    // The box is read-only: an undo history would only keep every line a second time.
    box_->document()->setUndoRedoEnabled(false);
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(kBatchMs);
    connect(flushTimer_, &QTimer::timeout, this, [this] { Flush(); });
}

QString MessageLog::DroppedNotice(qint64 dropped, const QString& filePath) {
    return kNoticeStart + QString::number(dropped) +
           (filePath.isEmpty() ? QString() : QStringLiteral("; all lines are in ") + filePath);
}

void MessageLog::Append(const QString& line) {
    ShowPending();
    if (file_)
        file_->Append(line);
    box_->appendPlainText(line);
    TrimBox();
    ScheduleFlush();
}

void MessageLog::AppendBatched(const QString& line) {
    if (file_)
        file_->Append(line);
    pending_.append(line);
    ScheduleFlush();
}

void MessageLog::Flush() {
    flushTimer_->stop();
    ShowPending();
    if (file_)
        file_->Flush();
}

void MessageLog::ScheduleFlush() {
    if (!flushTimer_->isActive())
        flushTimer_->start();
}

void MessageLog::ShowPending() {
    if (pending_.isEmpty())
        return;
    box_->appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
    TrimBox();
}

void MessageLog::TrimBox() {
    QTextDocument* document = box_->document();
    const int blocks = document->blockCount();
    if (blocks <= kScreenLines + kTrimChunk)
        return;
    // The box may have been cleared since the last notice: then the count starts again.
    const bool hasNotice = document->firstBlock().text().startsWith(kNoticeStart);
    if (!hasNotice)
        droppedFromBox_ = 0;
    const int first = hasNotice ? 1 : 0;
    const int remove = blocks - first - kScreenLines;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(document->findBlockByNumber(first).position());
    cursor.setPosition(document->findBlockByNumber(first + remove).position(),
                       QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    droppedFromBox_ += remove;
    const QString notice =
        DroppedNotice(droppedFromBox_, file_ && file_->IsOpen() ? file_->Path() : QString());
    cursor.setPosition(0);
    if (hasNotice) {
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(notice);
    } else {
        cursor.insertText(notice + QLatin1Char('\n'));
    }
    cursor.endEditBlock();
}
