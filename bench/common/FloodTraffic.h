#pragma once
// The traffic of the flood bench: the sending process (ArtDmx of other universes at a given
// rate plus the monitored universe, each datagram stamped with when it left), a receiving
// thread that notes when each datagram came, and the figures taken from them.

#include <QtGlobal>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

inline constexpr std::uint16_t kMonitoredUniverse = 300;

inline std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

inline void WriteArtDmx(std::vector<std::uint8_t>& d, std::uint16_t universe) {
    d.assign(530, 0);
    std::memcpy(d.data(), "Art-Net", 8);
    d[8] = 0x00;
    d[9] = 0x50;
    d[11] = 14;
    d[14] = static_cast<std::uint8_t>(universe & 0xFF);
    d[15] = static_cast<std::uint8_t>(universe >> 8);
    d[16] = 0x02;
    for (std::size_t i = 18; i < d.size(); ++i)
        d[i] = static_cast<std::uint8_t>(i);
}

// A UDP socket that sends to that port on loopback; -1 when none could be made.
inline int LoopbackSender(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// argv: port otherRate monitoredRate seconds. Prints "otherSent monitoredSent".
inline int RunSender(char** argv) {
    const int port = std::atoi(argv[0]);
    const double otherRate = std::atof(argv[1]);
    const double monitoredRate = std::atof(argv[2]);
    const double seconds = std::atof(argv[3]);

    const int fd = LoopbackSender(port);
    if (fd < 0)
        return 1;

    std::vector<std::uint8_t> other, monitored;
    WriteArtDmx(other, 1);
    WriteArtDmx(monitored, kMonitoredUniverse);
    std::uint64_t otherSent = 0, monitoredSent = 0;
    std::uint16_t universe = 0;
    const auto start = Clock::now();
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= seconds)
            break;
        const auto otherDue = static_cast<std::uint64_t>(otherRate * elapsed);
        while (otherSent < otherDue) {
            universe = static_cast<std::uint16_t>(universe % 1000 + 1);
            if (universe == kMonitoredUniverse)
                continue;
            other[14] = static_cast<std::uint8_t>(universe & 0xFF);
            other[15] = static_cast<std::uint8_t>(universe >> 8);
            other[12] = static_cast<std::uint8_t>(otherSent);
            if (::send(fd, other.data(), other.size(), 0) == static_cast<ssize_t>(other.size()))
                ++otherSent;
        }
        const auto monitoredDue = static_cast<std::uint64_t>(monitoredRate * elapsed) + 1;
        while (monitoredRate > 0 && monitoredSent < monitoredDue) {
            const std::int64_t now = NowNs(); // channels 1..8: when it left
            std::memcpy(monitored.data() + 18, &now, sizeof now);
            monitored[12] = static_cast<std::uint8_t>(monitoredSent);
            if (::send(fd, monitored.data(), monitored.size(), 0) ==
                static_cast<ssize_t>(monitored.size()))
                ++monitoredSent;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::printf("%llu %llu\n", static_cast<unsigned long long>(otherSent),
                static_cast<unsigned long long>(monitoredSent));
    return 0;
}

inline double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

inline long long ProcessCpuNs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000LL;
}

// Receives on its own thread and notes when each datagram came: the timing of what a
// sender sends is not disturbed by the window's own event loop.
class SinkThread {
public:
    SinkThread() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        timeval timeout{0, 100000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        arrivals_.reserve(1 << 16);
        thread_ = std::thread([this] {
            char buffer[1600];
            while (!stop_)
                if (::recv(fd_, buffer, sizeof buffer, 0) > 0 && counting_)
                    arrivals_.push_back(NowNs());
        });
    }
    ~SinkThread() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    void StartCounting() { counting_ = true; }
    std::vector<std::int64_t> StopCounting() {
        counting_ = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return arrivals_;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false}, counting_{false};
    std::vector<std::int64_t> arrivals_;
    std::thread thread_;
};

// What arrived within `seconds` of `start`: a tick run late past the end does not count.
inline std::vector<std::int64_t> Within(std::vector<std::int64_t> arrivals, std::int64_t start,
                                        double seconds) {
    const auto end = start + static_cast<std::int64_t>(seconds * 1e9);
    std::erase_if(arrivals, [&](std::int64_t t) { return t < start || t >= end; });
    return arrivals;
}

inline double IntervalP99Ms(const std::vector<std::int64_t>& arrivals) {
    std::vector<double> intervals;
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        intervals.push_back(static_cast<double>(arrivals[i] - arrivals[i - 1]) / 1e6);
    return Percentile(intervals, 0.99);
}
