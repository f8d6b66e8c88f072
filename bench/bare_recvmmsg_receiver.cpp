// The baseline receiver of the flood benchmarks: a bare program that drains one UDP socket
// with recvmmsg and does nothing else. It binds a free port (same 4 MB buffer as the tool),
// prints "port P", receives for the given seconds or until it has the given count, then
// prints "received N cpu_ns C last_ns L" (L: steady-clock time of the last datagram).
//
//     bare_recvmmsg_receiver <seconds> [count]

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace {

long long SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const double seconds = std::atof(argv[1]);
    const long long wanted = argc > 2 ? std::atoll(argv[2]) : 0;

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int buffer = 4 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 1;
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("port %d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    constexpr unsigned kBatch = 64;
    static unsigned char data[kBatch][1501];
    mmsghdr messages[kBatch];
    iovec vectors[kBatch];
    long long received = 0, lastNs = 0;
    const long long end = SteadyNs() + static_cast<long long>(seconds * 1e9);
    for (long long now = SteadyNs(); now < end && (wanted == 0 || received < wanted);
         now = SteadyNs()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>((end - now) / 1000000) + 1) <= 0)
            continue;
        for (unsigned i = 0; i < kBatch; ++i) {
            vectors[i] = {data[i], sizeof data[i]};
            messages[i] = {};
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int n = ::recvmmsg(fd, messages, kBatch, MSG_DONTWAIT, nullptr);
        if (n > 0) {
            received += n;
            lastNs = SteadyNs();
        }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long long cpuNs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000LL +
                            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000LL;
    std::printf("received %lld cpu_ns %lld last_ns %lld\n", received, cpuNs, lastNs);
    return 0;
}
