#pragma once
// The one UDP endpoint of the tool (NMUDP1): bound to all local IPv4 addresses with address
// sharing, a large receive buffer, every pending datagram read on each readiness notice.

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QUdpSocket;

class UdpEndpoint : public QObject {
    Q_OBJECT
public:
    using Receiver = std::function<void(std::span<const std::uint8_t>, const QString& fromIp)>;

    static constexpr int kWantedReceiveBuffer = 4 * 1024 * 1024;
    static constexpr int kMaxDatagramsPerNotice = 256;

    explicit UdpEndpoint(QObject* parent = nullptr);
    ~UdpEndpoint() override;

    // Binds 0.0.0.0:localPort (0 = any free port). On failure returns false and the reason.
    bool Bind(std::uint16_t localPort, QString* error = nullptr);
    bool IsBound() const;
    std::uint16_t LocalPort() const;
    // Receive buffer the system granted after asking for 4 MB (0 when not bound).
    int ReceiveBufferGranted() const { return receiveBufferGranted_; }

    void SetRemotePort(std::uint16_t port) { remotePort_ = port; }
    std::uint16_t RemotePort() const { return remotePort_; }

    // Sends one datagram to host:remotePort. Returns an empty text on success, else the reason.
    QString Send(const QString& host, std::span<const std::uint8_t> bytes);

    void SetReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

    // Checked before every send of every endpoint in the process; a destination it refuses is
    // not sent to. Tests install one that fails the test on anything outside loopback.
    using DestinationGuard = std::function<bool(const QHostAddress&)>;
    static void SetDestinationGuard(DestinationGuard guard);

private:
    void ReadPending();

    QUdpSocket* socket_;
    Receiver receiver_;
    std::uint16_t remotePort_ = 6454;
    int receiveBufferGranted_ = 0;
    std::vector<std::uint8_t> scratch_;
};
