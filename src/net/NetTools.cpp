#include "net/NetTools.h"

#include "ui/GuardedSlot.h"
#include "ui/PageHost.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QTimer>

#include <exception>
#include <utility>

NetTools::NetTools(PageHost& host, const NetToolsControls& controls, AdapterSettings settings,
                   std::optional<std::vector<net::AdapterAddress>> adapters)
    : IdIcmpClient1(std::make_unique<net::SocketEchoTransport>()), host_(host), c_(controls),
      settings_(std::move(settings)), adapters_(std::move(adapters)) {
    IdIcmpClient1.OnReply = [this](const net::EchoStatus& status) { IdIcmpClient1Reply(status); };
    pingTimer_ = new QTimer(&lifetime_);
    pingTimer_->setTimerType(Qt::PreciseTimer);
    pingTimer_->setInterval(kPingPollMs);
    QObject::connect(pingTimer_, &QTimer::timeout, &lifetime_,
                     Guarded(host_, [this] { PingPoll(); }));
    QObject::connect(c_.ComboBox_IP, &QComboBox::activated, &lifetime_,
                     Guarded(host_, [this](int) { ComboBox_IPChange(); }));
    QObject::connect(c_.SpeedButton71, &QPushButton::clicked, &lifetime_,
                     Guarded(host_, [this] { SpeedButton71Click(); }));
}

std::vector<net::AdapterAddress> SystemAdapters() {
    std::vector<net::AdapterAddress> addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& adapter : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = adapter.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp))
            continue;
        const QList<QNetworkAddressEntry> entries = adapter.addressEntries();
        for (const QNetworkAddressEntry& entry : entries)
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.push_back({entry.ip().toString().toStdString(),
                                     entry.netmask().toString().toStdString(),
                                     flags.testFlag(QNetworkInterface::IsLoopBack),
                                     flags.testFlag(QNetworkInterface::IsRunning)});
    }
    return addresses;
}

void NetTools::ListLocalAdapters() {
    ListLocalAdapters(adapters_ ? *adapters_ : SystemAdapters());
}

void NetTools::ListLocalAdapters(const std::vector<net::AdapterAddress>& addresses) {
    const net::AdapterLists lists = net::BuildAdapterLists(addresses);
    for (const std::string& line : lists.logLines)
        host_.Log(QString::fromStdString(line));
    c_.ComboBox_IP->clear();
    c_.ComboBoxSend->clear();
    for (std::size_t i = 0; i < lists.ipItems.size(); ++i) {
        c_.ComboBoxSend->addItem(QString::fromStdString(lists.sendItems[i]));
        c_.ComboBox_IP->addItem(QString::fromStdString(lists.ipItems[i]));
    }
    listed_ = lists.entries;
    const std::int32_t index = net::ChooseAdapter(listed_, settings_.saved());
    settings_.use(index);
    c_.ComboBox_IP->setCurrentIndex(index);
    c_.ComboBoxSend->setCurrentIndex(index);
    if (!net::AnyRealAdapterUp(listed_))
        host_.Log(host_.Text(QStringLiteral("NoAdapterUp"),
                             QStringLiteral("No network adapter is up except loopback: a node "
                                            "search finds nothing until the PC is connected "
                                            "to the nodes' network (then restart the tool)")));
}

void NetTools::ComboBox_IPChange() {
    const int index = c_.ComboBox_IP->currentIndex();
    c_.ComboBoxSend->setCurrentIndex(index);
    settings_.save(index, index >= 0 && static_cast<std::size_t>(index) < listed_.size()
                              ? listed_[static_cast<std::size_t>(index)].address
                              : std::string());
}

void NetTools::SpeedButton71Click() {
    if (PingRunning())
        return; // one series at a time
    IdIcmpClient1.Host = c_.Edit_IPAddr->text().toStdString();
    host_.Log(QStringLiteral("Ping IP ") + QString::fromStdString(IdIcmpClient1.Host));
    pingsLeft_ = 4;
    SendNextPing();
    if (PingRunning())
        pingTimer_->start();
}

void NetTools::SendNextPing() {
    // A ping that cannot be sent ends at once; the series goes on with the next one.
    while (pingsLeft_ > 0) {
        try {
            IdIcmpClient1.Send(clock());
            return;
        } catch (const std::exception& error) {
            PingFailed(error);
            --pingsLeft_;
        }
    }
}

void NetTools::PingFailed(const std::exception& error) {
    host_.Log(QStringLiteral("Ping Failed!"));
    const auto* icmpError = dynamic_cast<const net::IcmpError*>(&error);
    if (icmpError && icmpError->kind == net::IcmpError::Kind::NoSocket && !toldWhyNoPing_) {
        toldWhyNoPing_ = true;
        host_.Log(QString::fromStdString(error.what())
                      .replace(QStringLiteral("<program file>"),
                               QCoreApplication::applicationFilePath()));
    }
}

void NetTools::PingPoll() {
    if (!PingRunning()) {
        pingTimer_->stop();
        return;
    }
    const auto now = clock();
    if (IdIcmpClient1.Pending()) {
        if (!IdIcmpClient1.Poll(now))
            return;
        nextPingAt_ = now + std::chrono::milliseconds(20); // the pause after each answer
        return;
    }
    if (now < nextPingAt_)
        return;
    --pingsLeft_;
    SendNextPing();
    if (!PingRunning())
        pingTimer_->stop();
}

void NetTools::IdIcmpClient1Reply(const net::EchoStatus& status) {
    const QString sequence = QString::number(status.sequence);
    // The pinged address, not its spelling in the box, is what the reply must come from.
    if (status.bytesReceived == 0 || status.fromAddress != IdIcmpClient1.ResolvedAddress()) {
        host_.Log(sequence + QStringLiteral(":request timeout!!!"));
        return;
    }
    host_.Log(sequence + QStringLiteral(":Reply from ") +
              QString::fromStdString(status.fromAddress) + QStringLiteral(":  bytes=") +
              QString::number(status.bytesReceived) + QStringLiteral(", time<=") +
              QString::number(status.roundTripMs + 1ull) + QStringLiteral("ms, TTL=") +
              QString::number(status.ttl));
}
