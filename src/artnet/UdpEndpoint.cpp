#include "artnet/UdpEndpoint.h"

#include "artnet/ArtNetPacket.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr unsigned kBatch = 64; // datagrams per recvmmsg call

// ArtDmx and ArtNzs: the datagrams that may wait for the tick.
bool IsLevelData(std::span<const std::uint8_t> d) {
    if (d.size() < 10 || std::memcmp(d.data(), "Art-Net", 8) != 0)
        return false;
    const std::uint16_t opcode = artnet::ReadOpCode(d);
    return opcode == artnet::OpDmx || opcode == artnet::OpNzs;
}

const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

UdpEndpoint::DestinationGuard& Guard() {
    static UdpEndpoint::DestinationGuard guard;
    return guard;
}

} // namespace

void UdpEndpoint::SetDestinationGuard(DestinationGuard guard) {
    Guard() = std::move(guard);
}

UdpEndpoint::UdpEndpoint(QObject* parent, std::size_t ringDepth)
    : QObject(parent), ring_(ringDepth) {}

UdpEndpoint::~UdpEndpoint() {
    StopThread();
    if (fd_ >= 0)
        ::close(fd_);
}

bool UdpEndpoint::Bind(std::uint16_t localPort, QString* error) {
    auto fail = [&](int code) {
        if (error)
            *error = ErrnoText(code);
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return false;
    };
    if (fd_ >= 0)
        return fail(EISCONN);
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return fail(errno);
    const int on = 1;
    // Shared with other programs on the same port, and allowed to send to broadcast addresses.
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(localPort);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(errno);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    localPort_ = ntohs(address.sin_port);

    const int wanted = kWantedReceiveBuffer;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    int granted = 0;
    length = sizeof granted;
    ::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &granted, &length);
    // Linux reports twice the size it keeps for its own bookkeeping.
    receiveBufferGranted_ = granted / 2;

    thread_ = std::thread([this] { ReceiveLoop(); });
    return true;
}

QString UdpEndpoint::Send(const QString& host, std::span<const std::uint8_t> bytes) {
    QHostAddress address;
    if (host.isEmpty() || !address.setAddress(host) ||
        address.protocol() != QAbstractSocket::IPv4Protocol)
        return QStringLiteral("Invalid host address: \"%1\"").arg(host);
    if (Guard() && !Guard()(address))
        return QStringLiteral("Destination %1 refused").arg(host);
    if (fd_ < 0)
        return QStringLiteral("The UDP endpoint is not bound");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(remotePort_);
    to.sin_addr.s_addr = htonl(address.toIPv4Address());
    const ssize_t sent = ::sendto(fd_, bytes.data(), bytes.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent != static_cast<ssize_t>(bytes.size()))
        return sent < 0 ? ErrnoText(errno) : QStringLiteral("Datagram was cut short");
    return {};
}

// --- receive thread -------------------------------------------------------------------------

void UdpEndpoint::ReceiveLoop() {
    mmsghdr messages[kBatch];
    iovec vectors[kBatch];
    sockaddr_in senders[kBatch];
    // Where datagrams go while the ring is full: they are counted, not kept.
    static thread_local std::array<std::uint8_t, artnet::kRxBufferSize> discard;

    for (;;) {
        const std::span<artnet::ReceivedDatagram> free = ring_.FreeRun(kBatch);
        const unsigned count = free.empty() ? kBatch : static_cast<unsigned>(free.size());
        for (unsigned i = 0; i < count; ++i) {
            vectors[i].iov_base = free.empty() ? discard.data() : free[i].bytes.data();
            vectors[i].iov_len = artnet::kRxBufferSize;
            messages[i].msg_hdr = {};
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_len = 0;
        }
        // Sleeps until the first datagram, then takes what else is queued without waiting:
        // one call per wake-up of a slow stream. StopThread shuts reading down to wake it.
        const int got = ::recvmmsg(fd_, messages, count, MSG_WAITFORONE, nullptr);
        if (stopping_.load(std::memory_order_acquire))
            return;
        if (got <= 0) {
            // An error is reported once; waiting a little keeps a strange one from
            // spinning the thread.
            if (got < 0 && errno != EINTR) {
                pollfd readable{fd_, POLLIN, 0};
                ::poll(&readable, 1, 10);
            }
            continue;
        }
        if (free.empty()) {
            ring_.CountDropped(static_cast<std::uint64_t>(got));
            NotifyGuiThread();
            continue;
        }
        const std::int64_t now = SteadyNs();
        bool urgent = false;
        for (int i = 0; i < got; ++i) {
            artnet::ReceivedDatagram& d = free[static_cast<std::size_t>(i)];
            // A datagram longer than the slot is cut, as the receive buffer cuts it.
            d.length = std::min<std::uint32_t>(messages[i].msg_len, artnet::kRxBufferSize);
            d.fromIpv4 = ntohl(senders[i].sin_addr.s_addr);
            d.fromPort = ntohs(senders[i].sin_port);
            d.arrivalNs = now;
            urgent = urgent || !IsLevelData(d.Bytes());
        }
        ring_.Publish(static_cast<std::size_t>(got));
        // Pairs with the fence in SetLevelDataWaitsForTick: a switch back to waking at
        // once either sees this batch or is seen here.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (urgent || !levelDataWaits_.load(std::memory_order_relaxed) ||
            ring_.Waiting() >= static_cast<std::size_t>(kMaxDatagramsPerNotice))
            NotifyGuiThread();
    }
}

void UdpEndpoint::SetLevelDataWaitsForTick(bool wait) {
    levelDataWaits_.store(wait, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!wait && ring_.Waiting() > 0)
        NotifyGuiThread();
}

void UdpEndpoint::DeliverWaiting() {
    if (ring_.Waiting() > 0)
        Drain();
}

void UdpEndpoint::NotifyGuiThread() {
    // One notice in the queue or in hand at a time: while the GUI thread drains, the flag
    // stays set, so a flood cannot queue a second batch ahead of the events the first batch
    // posted. The fence pairs with the one in Drain: either this thread sees the flag cleared,
    // or the GUI thread sees what was just published.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!noticePending_.exchange(true, std::memory_order_seq_cst))
        QCoreApplication::postEvent(this, new QEvent(kDrainEvent));
}

void UdpEndpoint::StopThread() {
    if (!thread_.joinable())
        return;
    stopping_.store(true, std::memory_order_release);
    // Linux wakes a receive call waiting on a socket whose reading is shut down, even an
    // unconnected UDP one; the call then returns at once.
    ::shutdown(fd_, SHUT_RD);
    thread_.join();
}

// --- GUI thread -----------------------------------------------------------------------------

bool UdpEndpoint::event(QEvent* event) {
    if (event->type() != kDrainEvent)
        return QObject::event(event);
    Drain();
    return true;
}

void UdpEndpoint::Drain() {
    // A receiver that opens a modal box runs a nested event loop; the datagram in hand must
    // not be handed out a second time from there.
    if (draining_)
        return;
    draining_ = true;
    struct Finish {
        UdpEndpoint& self;
        ~Finish() {
            self.draining_ = false;
            // The next notice goes to the back of the queue, behind whatever the batch posted.
            self.noticePending_.store(false, std::memory_order_seq_cst);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (self.ring_.Waiting() > 0 &&
                !self.noticePending_.exchange(true, std::memory_order_seq_cst))
                QCoreApplication::postEvent(&self, new QEvent(kDrainEvent));
        }
    } finish{*this};
    // A bounded batch per turn: under a flood the event loop (and with it the tick) still
    // gets its turn.
    for (int batch = 0; batch < kMaxDatagramsPerNotice; ++batch) {
        const artnet::ReceivedDatagram* d = ring_.Front();
        if (!d)
            break;
        struct PopAfter {
            UdpEndpoint& self;
            ~PopAfter() { // also when the receiver throws
                self.ring_.Pop();
                self.arrivalNs_ = 0;
            }
        } pop{*this};
        if (!receiver_)
            continue;
        arrivalNs_ = d->arrivalNs;
        receiver_(d->Bytes(), SenderTextOf(d->fromIpv4));
    }
    ReportOverflow();
}

const QString& UdpEndpoint::SenderTextOf(std::uint32_t ipv4) {
    SenderText& slot = senderTexts_[ipv4 % kSenderTextSlots];
    if (slot.ipv4 != ipv4 || slot.text.isEmpty()) {
        slot.ipv4 = ipv4;
        slot.text = QHostAddress(ipv4).toString();
    }
    return slot.text;
}

void UdpEndpoint::ReportOverflow() {
    const std::uint64_t dropped = ring_.Dropped();
    if (dropped != droppedReported_ && overflow_) {
        const std::int64_t now = SteadyNs();
        if (now - overflowReportedNs_ >= 1'000'000'000) {
            overflow_(dropped - droppedReported_);
            droppedReported_ = dropped;
            overflowReportedNs_ = now;
        }
    }
}
