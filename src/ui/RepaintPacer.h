#pragma once
// Paces a repaint that arriving data asks for many times a second to one per period: every
// paint pass costs its fixed share (the window's backing store, the flush to the display)
// however little changed. The first request after a quiet period runs at once; later ones
// wait for the first request once the period is over, which comes with the tick that made
// them, or for a timer a little after that when no request comes (the last data of a burst
// still shows).

#include <QObject>

#include <functional>
#include <optional>

class QTimer;

class RepaintPacer : public QObject {
public:
    // A timer waits this much past the period for a request before it runs the repaint
    // itself: a little longer than the window's tick, so the tick's request comes first.
    static constexpr int kLateMs = 50;
    using Clock = std::function<qint64()>; // milliseconds, steady

    RepaintPacer(int periodMs, std::function<void()> repaint, QObject* parent, Clock clock = {});

    void Request();
    void Cancel(); // a waiting repaint is not needed any more
    bool Waiting() const;

private:
    void Run();

    int periodMs_;
    std::function<void()> repaint_;
    Clock clock_;
    std::optional<qint64> lastRunMs_;
    QTimer* late_;
};
