#pragma once
// Sends a batch of RDM requests one after another with a fixed gap between them, from a
// timer: the window keeps handling events (answers included) while a batch runs, and a
// batch can be cancelled between two requests.

#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

class RdmPacer {
public:
    // Sends (or skips) one request and returns true; false means "not ready yet", and the
    // step is run again after the gap.
    using Step = std::function<bool()>;

    // showError: where a step that throws from the timer (a failed send) ends, as a click's
    // does; the batch is then over.
    RdmPacer(double gapMs, std::function<void(const QString&)> showError);

    // Cancels a running batch and starts this one: the first step runs at once. `done` runs
    // one gap after the last step.
    void Start(std::vector<Step> steps, std::function<void()> done = {});
    // Adds steps at the end of the running batch, or starts a batch when none runs.
    void Append(std::vector<Step> steps);
    void Cancel();
    bool Busy() const { return busy_; }

    double gapMs;

private:
    void RunNext();
    void Finish();

    QTimer timer_;
    std::deque<Step> steps_;
    std::function<void()> done_;
    bool busy_ = false;
};
