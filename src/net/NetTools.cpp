#include "net/NetTools.h"

#include "ui/GuardedSlot.h"
#include "app/Language.h"
#include "app/TForm1.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QTimer>

#include <exception>

NetTools::NetTools(TForm1& form)
    : IdIcmpClient1(std::make_unique<net::SocketEchoTransport>()), form_(form) {
    IdIcmpClient1.OnReply = [this](const net::EchoStatus& status) { IdIcmpClient1Reply(status); };
    pingTimer_ = new QTimer(&form_);
    pingTimer_->setTimerType(Qt::PreciseTimer);
    pingTimer_->setInterval(kPingPollMs);
    QObject::connect(pingTimer_, &QTimer::timeout, &form_, [this] { PingPoll(); });
    QObject::connect(form_.ComboBox_IP, &QComboBox::activated, form_.ComboBox_IP,
                     Guarded(form_, [this](int) { ComboBox_IPChange(); }));
    QObject::connect(form_.SpeedButton71, &QPushButton::clicked, form_.SpeedButton71,
                     Guarded(form_, [this] { SpeedButton71Click(); }));
}

void NetTools::ListLocalAdapters() {
    if (form_.options().adapters) {
        ListLocalAdapters(*form_.options().adapters);
        return;
    }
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
    ListLocalAdapters(addresses);
}

void NetTools::ListLocalAdapters(const std::vector<net::AdapterAddress>& addresses) {
    const net::AdapterLists lists = net::BuildAdapterLists(addresses);
    for (const std::string& line : lists.logLines)
        form_.Log(QString::fromStdString(line));
    form_.ComboBox_IP->clear();
    form_.ComboBoxSend->clear();
    for (std::size_t i = 0; i < lists.ipItems.size(); ++i) {
        form_.ComboBoxSend->addItem(QString::fromStdString(lists.sendItems[i]));
        form_.ComboBox_IP->addItem(QString::fromStdString(lists.ipItems[i]));
    }
    listed_ = lists.entries;
    Language& settings = form_.language();
    settings.AdapterIndex = net::ChooseAdapter(listed_, settings.SavedAdapter);
    form_.ComboBox_IP->setCurrentIndex(settings.AdapterIndex);
    form_.ComboBoxSend->setCurrentIndex(settings.AdapterIndex);
    if (!net::AnyRealAdapterUp(listed_))
        form_.Log(settings.Text(QStringLiteral("NoAdapterUp"),
                                QStringLiteral("No network adapter is up except loopback: a node "
                                               "search finds nothing until the PC is connected "
                                               "to the nodes' network (then restart the tool)")));
}

void NetTools::ComboBox_IPChange() {
    const int index = form_.ComboBox_IP->currentIndex();
    form_.ComboBoxSend->setCurrentIndex(index);
    Language& settings = form_.language();
    settings.AdapterIndex = index;
    settings.SavedAdapter.index = index;
    settings.SavedAdapter.address = index >= 0 && static_cast<std::size_t>(index) < listed_.size()
                                        ? listed_[static_cast<std::size_t>(index)].address
                                        : std::string();
    settings.WriteAdapterIndex();
}

void NetTools::SpeedButton71Click() {
    if (PingRunning())
        return; // one series at a time
    IdIcmpClient1.Host = form_.Edit_IPAddr->text().toStdString();
    form_.Log(QStringLiteral("Ping IP ") + QString::fromStdString(IdIcmpClient1.Host));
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
    form_.Log(QStringLiteral("Ping Failed!"));
    const auto* icmpError = dynamic_cast<const net::IcmpError*>(&error);
    if (icmpError && icmpError->kind == net::IcmpError::Kind::NoSocket && !toldWhyNoPing_) {
        toldWhyNoPing_ = true;
        form_.Log(QString::fromStdString(error.what())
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
        form_.Log(sequence + QStringLiteral(":request timeout!!!"));
        return;
    }
    form_.Log(sequence + QStringLiteral(":Reply from ") +
              QString::fromStdString(status.fromAddress) + QStringLiteral(":  bytes=") +
              QString::number(status.bytesReceived) + QStringLiteral(", time<=") +
              QString::number(status.roundTripMs + 1ull) + QStringLiteral("ms, TTL=") +
              QString::number(status.ttl));
}
