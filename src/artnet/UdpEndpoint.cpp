#include "artnet/UdpEndpoint.h"

#include <QUdpSocket>
#include <QVariant>

namespace {
UdpEndpoint::DestinationGuard& Guard() {
    static UdpEndpoint::DestinationGuard guard;
    return guard;
}
} // namespace

void UdpEndpoint::SetDestinationGuard(DestinationGuard guard) {
    Guard() = std::move(guard);
}

UdpEndpoint::UdpEndpoint(QObject* parent)
    : QObject(parent), socket_(new QUdpSocket(this)), scratch_(65536) {
    connect(socket_, &QUdpSocket::readyRead, this, &UdpEndpoint::ReadPending);
}

UdpEndpoint::~UdpEndpoint() = default;

bool UdpEndpoint::Bind(std::uint16_t localPort, QString* error) {
    if (!socket_->bind(QHostAddress::AnyIPv4, localPort,
                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        if (error)
            *error = socket_->errorString();
        return false;
    }
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kWantedReceiveBuffer);
    // Linux reports twice the size it keeps for its own bookkeeping.
    receiveBufferGranted_ =
        socket_->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt() / 2;
    return true;
}

bool UdpEndpoint::IsBound() const {
    return socket_->state() == QAbstractSocket::BoundState;
}

std::uint16_t UdpEndpoint::LocalPort() const {
    return socket_->localPort();
}

QString UdpEndpoint::Send(const QString& host, std::span<const std::uint8_t> bytes) {
    QHostAddress address;
    if (host.isEmpty() || !address.setAddress(host) ||
        address.protocol() != QAbstractSocket::IPv4Protocol)
        return QStringLiteral("Invalid host address: \"%1\"").arg(host);
    if (Guard() && !Guard()(address))
        return QStringLiteral("Destination %1 refused").arg(host);
    const qint64 sent =
        socket_->writeDatagram(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<qint64>(bytes.size()), address, remotePort_);
    if (sent != static_cast<qint64>(bytes.size()))
        return socket_->errorString();
    return {};
}

void UdpEndpoint::ReadPending() {
    // A bounded batch per notice: under a flood the event loop (and with it the tick) still
    // gets its turn; what is left raises the next notice at once.
    for (int batch = 0; batch < kMaxDatagramsPerNotice && socket_->hasPendingDatagrams(); ++batch) {
        QHostAddress from;
        const qint64 size = socket_->readDatagram(reinterpret_cast<char*>(scratch_.data()),
                                                  static_cast<qint64>(scratch_.size()), &from);
        if (size < 0)
            break;
        if (receiver_) {
            bool ok = false;
            const quint32 v4 = from.toIPv4Address(&ok);
            const QString fromIp = ok ? QHostAddress(v4).toString() : from.toString();
            receiver_({scratch_.data(), static_cast<std::size_t>(size)}, fromIp);
        }
    }
}
