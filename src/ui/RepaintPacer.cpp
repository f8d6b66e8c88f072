/*
 * Request runs the repaint at once if a full period has passed since the last run; otherwise it
 * arms one single-shot timer for the rest of the period plus kLateMs. Run stops that timer and
 * records the time.
 */
#include "ui/RepaintPacer.h"

#include <QTimer>

#include <chrono>

RepaintPacer::RepaintPacer(int periodMs, std::function<void()> repaint, QObject* parent,
                           Clock clock)
    : QObject(parent), periodMs_(periodMs), repaint_(std::move(repaint)), clock_(std::move(clock)),
      late_(new QTimer(this)) {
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
    // Before any run, since counts as a full period. Example: a 100 ms period and a run 40 ms ago
    // arm the timer for 60 + 50 = 110 ms.
    const qint64 since = lastRunMs_ ? now - *lastRunMs_ : periodMs_;
    if (since >= periodMs_) {
        Run();
        return;
    }
    if (!late_->isActive())
        late_->start(static_cast<int>(periodMs_ - since) + kLateMs);
}

void RepaintPacer::Cancel() {
    late_->stop();
}

bool RepaintPacer::Waiting() const {
    return late_->isActive();
}

void RepaintPacer::Run() {
    late_->stop();
    lastRunMs_ = clock_();
    repaint_();
}
