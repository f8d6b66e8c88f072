#include "rdm/RdmPacer.h"

#include "ui/GuardedSlot.h"

#include <cmath>
#include <utility>

RdmPacer::RdmPacer(double gap, std::function<void(const QString&)> showError) : gapMs(gap) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, Guarded(showError, [this] {
        if (steps_.empty())
            Finish();
        else
            RunNext();
    }));
}

void RdmPacer::Start(std::vector<Step> steps, std::function<void()> done) {
    Cancel();
    done_ = std::move(done);
    Append(std::move(steps));
    if (!busy_ && done_) { // an empty batch still ends with its done step
        busy_ = true;
        timer_.start(0);
    }
}

void RdmPacer::Append(std::vector<Step> steps) {
    for (Step& step : steps)
        steps_.push_back(std::move(step));
    if (!busy_ && !steps_.empty()) {
        busy_ = true;
        RunNext();
    }
}

void RdmPacer::Cancel() {
    timer_.stop();
    steps_.clear();
    done_ = nullptr;
    busy_ = false;
}

void RdmPacer::RunNext() {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    bool sent = false;
    try {
        sent = step();
    } catch (...) { // a failed send ends the batch; the error display says why
        Cancel();
        throw;
    }
    if (!busy_) // the step cancelled the batch
        return;
    if (!sent)
        steps_.push_front(std::move(step));
    if (steps_.empty() && !done_) {
        busy_ = false;
        return;
    }
    // Rounded up: the gap on the wire is never shorter than asked for.
    timer_.start(static_cast<int>(std::ceil(gapMs)));
}

void RdmPacer::Finish() {
    busy_ = false;
    std::function<void()> done = std::move(done_);
    done_ = nullptr;
    if (done)
        done();
}
