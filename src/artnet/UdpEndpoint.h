#pragma once
// The one UDP endpoint of the tool (NMUDP1): bound to all local IPv4 addresses with address
// sharing and a large receive buffer. A receive thread drains the socket with recvmmsg into
// a preallocated ring; the GUI thread takes the datagrams from the ring in arrival order and
// hands them to the receiver, a bounded batch per event-loop turn.

#include "artnet/ReceiveRing.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

class UdpEndpoint : public QObject {
    Q_OBJECT
public:
    using Receiver = std::function<void(std::span<const std::uint8_t>, const QString& fromIp)>;

    static constexpr int kWantedReceiveBuffer = 4 * 1024 * 1024;
    static constexpr int kMaxDatagramsPerNotice = 256;
    // Measured with bench_dmx_flood: at 200,000 datagrams/s the ring held up to 7,000 while
    // the GUI thread was busy or descheduled, and 8,192 overflowed in loaded runs; 16,384
    // slots cover an 80 ms stall at that rate. Slots are touched only as they fill.
    static constexpr std::size_t kRingDepth = 16384;

    explicit UdpEndpoint(QObject* parent = nullptr, std::size_t ringDepth = kRingDepth);
    ~UdpEndpoint() override;

    // Binds 0.0.0.0:localPort (0 = any free port). On failure returns false and the reason.
    bool Bind(std::uint16_t localPort, QString* error = nullptr);
    bool IsBound() const { return fd_ >= 0; }
    std::uint16_t LocalPort() const { return localPort_; }
    // Receive buffer the system granted after asking for 4 MB (0 when not bound).
    int ReceiveBufferGranted() const { return receiveBufferGranted_; }

    void SetRemotePort(std::uint16_t port) { remotePort_ = port; }
    std::uint16_t RemotePort() const { return remotePort_; }

    // Sends one datagram to host:remotePort. Returns an empty text on success, else the reason.
    QString Send(const QString& host, std::span<const std::uint8_t> bytes);

    void SetReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
    // While the window's tick runs, level data (ArtDmx, ArtNzs) waits in the ring for the
    // tick's DeliverWaiting instead of waking the GUI thread for each datagram: at a few
    // dozen packets a second the wake-ups cost more than the handling. Any other datagram, or
    // a backlog of kMaxDatagramsPerNotice, wakes it at once, and all go in arrival order.
    void SetLevelDataWaitsForTick(bool wait);
    void DeliverWaiting(); // the tick's turn: hands out what waits, a bounded batch
    // While the receiver runs: when the datagram it sees arrived (steady clock, ns); else 0.
    std::int64_t ArrivalNs() const { return arrivalNs_; }

    // Datagrams the ring has held at most at once, and those dropped because it was full.
    std::size_t RingHighWater() const { return ring_.HighWater(); }
    std::size_t RingWaiting() const { return ring_.Waiting(); } // taken, not yet handed out
    std::uint64_t RingDropped() const { return ring_.Dropped(); }
    std::size_t RingDepth() const { return ring_.Capacity(); }
    // Told, at most once a second, how many datagrams were dropped on a full ring since.
    void SetOverflowReporter(std::function<void(std::uint64_t)> r) { overflow_ = std::move(r); }

    // Checked before every send of every endpoint in the process; a destination it refuses is
    // not sent to. Tests install one that fails the test on anything outside loopback.
    using DestinationGuard = std::function<bool(const QHostAddress&)>;
    static void SetDestinationGuard(DestinationGuard guard);

protected:
    bool event(QEvent* event) override;

private:
    void ReceiveLoop();
    void NotifyGuiThread();
    void Drain();
    void ReportOverflow();
    void StopThread();

    int fd_ = -1;
    std::atomic<bool> stopping_{false}; // the receive thread ends
    std::uint16_t localPort_ = 0;
    std::uint16_t remotePort_ = 6454;
    int receiveBufferGranted_ = 0;
    Receiver receiver_;
    artnet::ReceiveRing ring_;
    std::atomic<bool> noticePending_{false};
    std::atomic<bool> levelDataWaits_{false};
    bool draining_ = false;
    std::thread thread_;
    std::int64_t arrivalNs_ = 0;
    // Sender texts by address, a few slots chosen by the address's last byte: several nodes
    // sending interleaved keep their texts, so no datagram pays for a conversion.
    struct SenderText {
        std::uint32_t ipv4 = 0;
        QString text;
    };
    static constexpr std::size_t kSenderTextSlots = 64;
    std::array<SenderText, kSenderTextSlots> senderTexts_;
    const QString& SenderTextOf(std::uint32_t ipv4);
    std::function<void(std::uint64_t)> overflow_;
    std::uint64_t droppedReported_ = 0;
    std::int64_t overflowReportedNs_ = 0;
};
