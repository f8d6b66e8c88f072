#pragma once
// MessageLog: the log box of the main window and the log file behind it. Lines logged at
// packet rate are collected and handed to the box in one batch per tick; every other line at
// once (after the collected ones, so the order holds). The box paints what it got at most
// every LogView::kRefreshMs. The box
// keeps the last 100,000 lines under one line saying how many older ones went; the file keeps
// everything (rotated).

#include "app/LogFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <memory>

class LogView;
class QTimer;

class MessageLog : public QObject {
public:
    static constexpr int kScreenLines = 100000; // the capacity the box is made with
    // The window's tick flushes every 40 ms; this timer only serves when no tick runs.
    static constexpr int kBatchMs = 50;
    static constexpr int kFileFlushMs = 1000;

    MessageLog(LogView* box, std::unique_ptr<LogFile> file, QObject* parent);

    void Append(const QString& line);
    void AppendBatched(const QString& line);
    void Flush(); // collected lines into the box, and the file to disk
    // From the tick: collected lines into the box; the file to disk at most every
    // kFileFlushMs (its buffer goes out by itself when full, and when the file closes).
    void FlushFromTick();
    // While the window's tick runs, it flushes what was collected, and no timer is needed.
    void SetTickFlushes(bool ticking);
    const LogFile* File() const { return file_.get(); }
    static QString DroppedNotice(qint64 dropped, const QString& filePath);

private:
    void ShowPending();
    void ScheduleFlush();

    LogView* box_;
    std::unique_ptr<LogFile> file_;
    QTimer* flushTimer_;
    bool tickFlushes_ = false;
    QStringList pending_;
    QElapsedTimer fileFlushed_;
};
