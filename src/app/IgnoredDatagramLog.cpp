#include "app/IgnoredDatagramLog.h"

IgnoredDatagramLog::IgnoredDatagramLog(Sink sink, std::chrono::milliseconds interval, Clock clock)
    : sink_(std::move(sink)), interval_(interval), clock_(std::move(clock)) {}

void IgnoredDatagramLog::Ignore(const QString& fromIp, const QString& cause) {
    const auto now = clock_();
    auto found = causes_.find(cause);
    if (found == causes_.end()) {
        // Bounded: causes are fixed texts, never built from the datagram's bytes.
        causes_.insert(cause, CauseState{now, 0});
        sink_(QStringLiteral("Ignored datagram from ") + fromIp + QStringLiteral(": ") + cause);
        return;
    }
    CauseState& state = found.value();
    if (now - state.lastLine < interval_) {
        ++state.suppressed;
        return;
    }
    QString line = QStringLiteral("Ignored datagram from ") + fromIp + QStringLiteral(": ") + cause;
    if (state.suppressed > 0)
        line +=
            QStringLiteral(" (and %1 more of this kind since the last line)").arg(state.suppressed);
    sink_(line);
    state.lastLine = now;
    state.suppressed = 0;
}
