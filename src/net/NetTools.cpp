#include "net/NetTools.h"

#include "app/Language.h"
#include "app/TForm1.h"
#include "app/WaitMs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>

#include <exception>

NetTools::NetTools(TForm1& form)
    : IdIcmpClient1(std::make_unique<net::SocketEchoTransport>()), form_(form) {
    IdIcmpClient1.OnReply = [this](const net::EchoStatus& status) { IdIcmpClient1Reply(status); };
    QObject::connect(form_.ComboBox_IP, &QComboBox::activated, form_.ComboBox_IP,
                     [this](int) { ComboBox_IPChange(); });
    QObject::connect(form_.SpeedButton71, &QPushButton::clicked, form_.SpeedButton71,
                     [this] { SpeedButton71Click(); });
}

void NetTools::ListLocalAdapters() {
    std::vector<net::AdapterAddress> addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& adapter : interfaces) {
        if (!adapter.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        const QList<QNetworkAddressEntry> entries = adapter.addressEntries();
        for (const QNetworkAddressEntry& entry : entries)
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.push_back({entry.ip().toString().toStdString(),
                                     entry.netmask().toString().toStdString()});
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
    Language& settings = form_.language();
    settings.AdapterIndex = net::SelectAdapter(
        settings.AdapterIndex, static_cast<std::size_t>(form_.ComboBox_IP->count()));
    form_.ComboBox_IP->setCurrentIndex(settings.AdapterIndex);
    form_.ComboBoxSend->setCurrentIndex(settings.AdapterIndex);
}

void NetTools::ComboBox_IPChange() {
    const int index = form_.ComboBox_IP->currentIndex();
    form_.ComboBoxSend->setCurrentIndex(index);
    form_.language().AdapterIndex = index;
    form_.language().WriteAdapterIndex();
}

void NetTools::SpeedButton71Click() {
    IdIcmpClient1.Host = form_.Edit_IPAddr->text().toStdString();
    form_.Log(QStringLiteral("Ping IP ") + QString::fromStdString(IdIcmpClient1.Host));
    for (int i = 0; i < 4; ++i) {
        try {
            IdIcmpClient1.Ping();
            WaitMs(20);
            QCoreApplication::processEvents();
        } catch (const std::exception& error) {
            form_.Log(QStringLiteral("Ping Failed!"));
            const auto* icmpError = dynamic_cast<const net::IcmpError*>(&error);
            if (icmpError && icmpError->kind == net::IcmpError::Kind::NoSocket && !toldWhyNoPing_) {
                toldWhyNoPing_ = true;
                form_.Log(QString::fromStdString(error.what())
                              .replace(QStringLiteral("<program file>"),
                                       QCoreApplication::applicationFilePath()));
            }
            QCoreApplication::processEvents();
        }
    }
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
