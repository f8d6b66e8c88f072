#pragma once
// Says why a received datagram changed nothing. The first datagram of each cause is logged at
// once; later ones of the same cause are counted and summed up in at most one line per
// interval, so a flood of bad datagrams cannot fill the log.

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>

class IgnoredDatagramLog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Sink = std::function<void(const QString&)>;

    explicit IgnoredDatagramLog(
        Sink sink, std::chrono::milliseconds interval = std::chrono::seconds(10),
        Clock clock = [] { return std::chrono::steady_clock::now(); });

    // cause: a short fixed text naming the check that failed ("ArtDmx Length 600").
    void Ignore(const QString& fromIp, const QString& cause);

private:
    struct CauseState {
        std::chrono::steady_clock::time_point lastLine;
        long long suppressed = 0;
    };
    Sink sink_;
    std::chrono::milliseconds interval_;
    Clock clock_;
    QHash<QString, CauseState> causes_;
};
