#include "ui/RepaintPacer.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

RepaintPacer::RepaintPacer(int periodMs, int streamPeriodMs, std::function<void()> repaint,
                           QObject* parent, Clock clock)
    : QObject(parent), periodMs_(periodMs), streamPeriodMs_(std::max(periodMs, streamPeriodMs)),
      repaint_(std::move(repaint)), clock_(std::move(clock)), late_(new QTimer(this)) {
    if (!clock_)
        clock_ = [] {
            using namespace std::chrono;
            return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        };
    late_->setSingleShot(true);
    connect(late_, &QTimer::timeout, this, [this] { Run(); });
}

void RepaintPacer::Request() {
    const qint64 now = clock_();
    if (!lastRequestMs_ || now - *lastRequestMs_ >= periodMs_)
        runsWithoutPause_ = 0;
    lastRequestMs_ = now;
    const int period = Period();
    const qint64 since = lastRunMs_ ? now - *lastRunMs_ : period;
    if (since >= period) {
        Run();
        return;
    }
    if (!late_->isActive())
        late_->start(static_cast<int>(period - since) + kLateMs);
}

void RepaintPacer::Cancel() {
    late_->stop();
}

bool RepaintPacer::Waiting() const {
    return late_->isActive();
}

bool RepaintPacer::Streaming() const {
    return runsWithoutPause_ >= kStreamAfterRuns && lastRequestMs_ &&
           clock_() - *lastRequestMs_ < periodMs_;
}

int RepaintPacer::Period() const {
    return runsWithoutPause_ >= kStreamAfterRuns ? streamPeriodMs_ : periodMs_;
}

void RepaintPacer::Run() {
    late_->stop();
    lastRunMs_ = clock_();
    runsWithoutPause_ = std::min(runsWithoutPause_ + 1, kStreamAfterRuns);
    repaint_();
}
