#include "ui/RepaintPacer.h"

#include <QTimer>

RepaintPacer::RepaintPacer(int periodMs, std::function<void()> repaint, QObject* parent)
    : QObject(parent), periodMs_(periodMs), repaint_(std::move(repaint)), late_(new QTimer(this)) {
    late_->setSingleShot(true);
    connect(late_, &QTimer::timeout, this, [this] { Run(); });
}

void RepaintPacer::Request() {
    const qint64 since = lastRun_.isValid() ? lastRun_.elapsed() : periodMs_;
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
    lastRun_.start();
    repaint_();
}
