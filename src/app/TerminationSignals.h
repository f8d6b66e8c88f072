#pragma once
// SIGTERM and SIGINT (a logout, `kill`, Ctrl+C in the terminal) end the tool the way closing
// its window does: the event loop ends and the windows are destroyed, so a recording is
// completed and the settings stay as saved. The signal itself only writes a byte to a pipe;
// the handler runs later on the GUI thread.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TerminationSignals : public QObject {
public:
    // onSignal runs on the GUI thread with the signal's number, once per signal received.
    explicit TerminationSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override; // the default dispositions come back

private:
    void Drain();
    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};
