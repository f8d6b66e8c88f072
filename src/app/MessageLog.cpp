#include "app/MessageLog.h"

#include "ui/LogView.h"

#include <QTimer>

MessageLog::MessageLog(LogView* box, std::unique_ptr<LogFile> file, QObject* parent)
    : QObject(parent), box_(box), file_(std::move(file)), flushTimer_(new QTimer(this)) {
    // A box cleared since counts again from its clear.
    box_->SetNoticeText([this](qint64 dropped) {
        return DroppedNotice(dropped, file_ && file_->IsOpen() ? file_->Path() : QString());
    });
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(kBatchMs);
    connect(flushTimer_, &QTimer::timeout, this, [this] { Flush(); });
}

QString MessageLog::DroppedNotice(qint64 dropped, const QString& filePath) {
    return QStringLiteral("Older lines were removed from the screen: ") + QString::number(dropped) +
           (filePath.isEmpty() ? QString() : QStringLiteral("; all lines are in ") + filePath);
}

void MessageLog::Append(const QString& line) {
    ShowPending();
    if (file_)
        file_->Append(line);
    box_->AppendLines({line});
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
    fileFlushed_.start();
}

void MessageLog::FlushFromTick() {
    flushTimer_->stop();
    ShowPending();
    if (!fileFlushed_.isValid() || fileFlushed_.hasExpired(kFileFlushMs))
        Flush();
}

void MessageLog::SetTickFlushes(bool ticking) {
    tickFlushes_ = ticking;
    if (!ticking && !pending_.isEmpty())
        ScheduleFlush();
}

void MessageLog::ScheduleFlush() {
    if (!tickFlushes_ && !flushTimer_->isActive())
        flushTimer_->start();
}

void MessageLog::ShowPending() {
    if (pending_.isEmpty())
        return;
    box_->AppendLines(pending_);
    pending_.clear();
}
