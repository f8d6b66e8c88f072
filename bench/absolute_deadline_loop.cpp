// The baseline of the tick benchmark: a bare loop that sends one 530-byte ArtDmx to
// 127.0.0.1:<port> every 40 ms on absolute deadlines of the monotonic clock (each deadline is
// the previous one plus 40 ms, so lateness never accumulates), for the given seconds.
// Prints "sent N".
//
//     absolute_deadline_loop <port> <seconds>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const int port = std::atoi(argv[1]);
    const double seconds = std::atof(argv[2]);
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<unsigned short>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    unsigned char packet[530] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0, 14};
    packet[16] = 0x02;

    const long periodNs = 40'000'000;
    const long long ticks = static_cast<long long>(seconds * 1e9 / periodNs);
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    long long sent = 0;
    for (long long i = 0; i < ticks; ++i) {
        deadline.tv_nsec += periodNs;
        if (deadline.tv_nsec >= 1'000'000'000) {
            deadline.tv_nsec -= 1'000'000'000;
            ++deadline.tv_sec;
        }
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
        packet[12] = static_cast<unsigned char>(sent);
        if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
            static_cast<long>(sizeof packet))
            ++sent;
    }
    std::printf("sent %lld\n", sent);
    return 0;
}
