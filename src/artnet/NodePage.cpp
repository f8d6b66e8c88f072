#include "artnet/NodePage.h"

#include "app/GuardedSlot.h"
#include "app/TForm1.h"
#include "app/UpDown.h"
#include "app/WaitMs.h"
#include "artnet/UdpEndpoint.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTreeWidget>

#include <stdexcept>

namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Names come as bytes; most nodes send ASCII or UTF-8, older ones a single-byte code page.
QString NameText(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return utf8.hasError() ? QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
                           : text;
}

} // namespace

NodePage::NodePage(TForm1& form) : form_(form) {
    QObject::connect(form_.SpeedButton1, &QPushButton::clicked, form_.SpeedButton1,
                     Guarded(form_, [this] { SpeedButton1Click(); }));
    QObject::connect(form_.SpeedButton3, &QPushButton::clicked, form_.SpeedButton3,
                     Guarded(form_, [this] { SpeedButton3Click(); }));
    QObject::connect(form_.TreeView1, &QTreeWidget::itemSelectionChanged, form_.TreeView1,
                     [this] { TreeView1Change(); });
    // A user's choice only: selecting an item from code does not run the change handler.
    QObject::connect(form_.ComboBox_MAC, &QComboBox::activated, form_.ComboBox_MAC,
                     Guarded(form_, [this] { ComboBox_MACChange(); }));
    QObject::connect(form_.SpeedButton4, &QPushButton::clicked, form_.SpeedButton4,
                     Guarded(form_, [this] { SpeedButton4Click(); }));
    QObject::connect(form_.SpeedButton25, &QPushButton::clicked, form_.SpeedButton25,
                     Guarded(form_, [this] { SpeedButton25Click(); }));
    QObject::connect(form_.SpeedButton6, &QPushButton::clicked, form_.SpeedButton6,
                     Guarded(form_, [this] { SpeedButton6Click(); }));
    QObject::connect(form_.SpeedButton7, &QPushButton::clicked, form_.SpeedButton7,
                     Guarded(form_, [this] { SpeedButton7Click(); }));
    for (int box = 0; box < 4; ++box) {
        QLineEdit* edit = form_.Edit_Universe[static_cast<std::size_t>(box)];
        numericbox::WireNumericBox(
            edit, form_.UpDownUniverse[static_cast<std::size_t>(box)],
            {[this, box] { Edit_UniverseChange(box); },
             [this, box](numericbox::Arrow arrow) { UpDownUniverseClick(box, arrow); }, false});
        numericbox::AttachClick(edit, [this, box] { Edit_UniverseClick(box); });
    }
}

numericbox::ErrorDisplay NodePage::ErrorDisplay() const {
    return [this](const QString& message) { form_.ShowError(message); };
}

// --- discovery --------------------------------------------------------------------------------

void NodePage::SpeedButton1Click() {
    const std::uint16_t wanted =
        form_.options().localPort != 0 ? form_.options().localPort : form_.NMUDP1->LocalPort();
    if (!form_.NMUDP1->IsBound() || form_.NMUDP1->LocalPort() != wanted) {
        form_.Log(QStringLiteral("Port Error !!!"));
        return;
    }
    tableFullLogged_ = false;
    form_.Log(QStringLiteral("Find nodes..."));
    SendArtPoll();
    WaitMs(50);
    SendArtPoll();
}

void NodePage::SendArtPoll() {
    const QString host = form_.ComboBoxSend->currentText();
    const std::size_t length = artnet::BuildArtPoll(form_.link().Tx());
    form_.SendArtNetPacket(host, length);
    form_.Log(QStringLiteral("Send To IP:") + host + QStringLiteral(" Art-Net Poll Length:") +
              QString::number(length));
}

void NodePage::HandleArtPollReply(const QString& fromIp) {
    const artnet::PollReply reply = artnet::ParsePollReply(form_.link().RxDatagram());
    if (reply.opcode != artnet::OpPollReply)
        return;
    if (!reply.complete) {
        // Without its MAC a reply cannot be told apart from another node's.
        form_.Log(QStringLiteral("Receive from IP:") + fromIp +
                  QStringLiteral(" OpPollReply ignored: %1 bytes, too short to hold a MAC address")
                      .arg(form_.link().rxLength));
        return;
    }
    const QString ipText = FromStd(artnet::IpText(reply.ip));
    const QString macText = FromStd(artnet::MacText(reply.mac));
    form_.Log(QStringLiteral("Receive from IP:") + ipText + QStringLiteral(" OpPollReply ") +
              NameText(reply.longName) + QStringLiteral("MAC:") + macText);

    if (reply.bindIndex == 0 || reply.bindIndex == 1) {
        form_.Edit_IPAddr->setText(ipText);
        for (int p = 0; p < 4; ++p) {
            const auto portAddress = static_cast<int>(reply.PortAddress(p));
            form_.Edit_Universe[static_cast<std::size_t>(p)]->setText(QString::number(portAddress));
            form_.UpDownUniverse[static_cast<std::size_t>(p)]->setPosition(portAddress);
        }
    }

    if (const int known = table_.Find(reply.mac); known >= 0) {
        table_[known].ip = reply.ip;
        ShowNodeText(known, reply, ipText);
        return;
    }
    if (table_.Full()) {
        if (!tableFullLogged_)
            form_.Log(QStringLiteral("Node table full (%1 nodes): node ").arg(table_.kCapacity) +
                      ipText + QStringLiteral(" MAC:") + macText +
                      QStringLiteral(" and any further new node not listed"));
        tableFullLogged_ = true;
        return;
    }
    artnet::NodeEntry entry;
    entry.mac = reply.mac;
    entry.ip = reply.ip;
    for (std::size_t p = 0; p < 4; ++p) {
        const std::optional<std::int32_t> v =
            numericbox::ReadBox(form_.Edit_Universe[p], ErrorDisplay());
        if (!v)
            return;
        entry.universe[p] = static_cast<std::uint16_t>(numericbox::Clamp(*v, 0, 32767));
    }
    const int index = table_.Add(entry);
    form_.TreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList{}));
    ShowNodeText(index, reply, ipText);
    form_.ComboBox_MAC->addItem(FromStd(artnet::MacListItem(index, artnet::MacText(reply.mac))));
    form_.ComboBox_MAC->setCurrentIndex(index);
}

void NodePage::ShowNodeText(int index, const artnet::PollReply& reply, const QString& ipText) {
    if (QTreeWidgetItem* item = form_.TreeView1->topLevelItem(index))
        item->setText(0, QString::number(index) + QLatin1Char('[') + ipText + QLatin1Char(']') +
                             NameText(reply.longName) + QStringLiteral("MAC:") +
                             FromStd(artnet::MacText(reply.mac)));
}

void NodePage::SpeedButton3Click() {
    form_.TreeView1->clear();
    form_.ComboBox_MAC->clear();
    table_.Clear();
    form_.ComboBox_UID->clear();
    if (forgetResponders)
        forgetResponders();
    tableFullLogged_ = false;
}

void NodePage::TreeView1Change() {
    const QList<QTreeWidgetItem*> selected = form_.TreeView1->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = form_.TreeView1->indexOfTopLevelItem(selected.first());
    if (index < 0 || index >= table_.NodeCount())
        return;
    SelectNode(index);
    form_.Log(selected.first()->text(0));
}

void NodePage::ComboBox_MACChange() {
    const int index = form_.ComboBox_MAC->currentIndex();
    if (index >= 0)
        SelectNode(index);
}

void NodePage::SelectNode(int index) {
    if (index < 0 || index >= table_.NodeCount())
        return;
    const artnet::NodeEntry& entry = table_[index];
    form_.Edit_IPAddr->setText(FromStd(artnet::IpText(entry.ip)));
    for (std::size_t p = 0; p < 4; ++p)
        form_.Edit_Universe[p]->setText(QString::number(entry.universe[p]));
    form_.ComboBox_MAC->setCurrentIndex(index);
}

int NodePage::SelectedNode() const {
    const int index = form_.ComboBox_MAC->currentIndex();
    return index >= 0 && index < table_.NodeCount() ? index : 0;
}

QString NodePage::SelectedNodeIp() const {
    return FromStd(artnet::IpText(table_[SelectedNode()].ip));
}

// --- addressing ---------------------------------------------------------------------------------

void NodePage::SendArtAddress(Mode mode) {
    if (table_.NodeCount() == 0)
        return;
    std::size_t length = 0;
    if (mode == Mode::Read) {
        length = artnet::BuildArtAddressRead(form_.link().Tx());
    } else {
        std::array<std::int32_t, 4> universes{};
        for (std::size_t p = 0; p < 4; ++p) {
            const std::optional<std::int32_t> v =
                numericbox::ReadBox(form_.Edit_Universe[p], ErrorDisplay());
            if (!v)
                return;
            universes[p] = *v;
        }
        length = artnet::BuildArtAddressWrite(form_.link().Tx(), universes);
    }
    form_.SendArtNetPacket(SelectedNodeIp(), length);
    form_.Log(QStringLiteral("Send To IP:") + form_.Edit_IPAddr->text() +
              QStringLiteral(" Art-Net OpAddress Length:") + QString::number(length));
}

void NodePage::SendArtIpProg(Mode mode) {
    if (table_.NodeCount() == 0)
        return;
    std::size_t length = 0;
    if (mode == Mode::Read) {
        form_.SpeedButton7->setVisible(true);
        length = artnet::BuildArtIpProgRead(form_.link().Tx());
    } else {
        // A wrong address could lock the user out of the node: check all three first.
        const std::pair<QLineEdit*, QLabel*> boxes[] = {{form_.Edit_IPAddr, form_.Label3},
                                                        {form_.Edit_Mask, form_.Label4},
                                                        {form_.Edit_gateway, form_.Label11}};
        std::array<artnet::Ipv4, 3> values{};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& [box, label] = boxes[i];
            const std::optional<artnet::Ipv4> ip =
                artnet::ParseDottedIpv4(box->text().toStdString());
            if (!ip) {
                form_.Log(label->text() + QStringLiteral(" \"") + box->text() +
                          QStringLiteral("\" is not a valid IPv4 address; IP settings not sent"));
                return;
            }
            values[i] = *ip;
        }
        form_.SpeedButton7->setVisible(false);
        length = artnet::BuildArtIpProgWrite(form_.link().Tx(), values[0], values[1], values[2],
                                             form_.ComboBox_dhcp->currentIndex());
    }
    const QString host = SelectedNodeIp();
    form_.SendArtNetPacket(host, length);
    form_.Log(QStringLiteral("Send To IP:") + host + QStringLiteral(" Art-Net OpIpProg Length:") +
              QString::number(length));
}

void NodePage::HandleArtIpProgReply(const QString& fromIp) {
    const artnet::IpProgReply reply = artnet::ParseIpProgReply(form_.link().RxDatagram());
    if (reply.opcode != artnet::OpIpProgReply)
        return;
    if (!reply.complete) {
        form_.Log(QStringLiteral("Receive from IP") + fromIp +
                  QStringLiteral(" OpIpProgReply ignored: %1 bytes, too short to hold the "
                                 "IP settings")
                      .arg(form_.link().rxLength));
        return;
    }
    form_.Log(QStringLiteral("Receive from IP") + fromIp + QStringLiteral(" OpIpProgReply:"));
    form_.Edit_IPAddr->setText(FromStd(artnet::IpText(reply.ip)));
    form_.Edit_Mask->setText(FromStd(artnet::IpText(reply.mask)));
    form_.Edit_gateway->setText(FromStd(artnet::IpText(reply.gateway)));
    form_.ComboBox_dhcp->setCurrentIndex(reply.Dhcp() ? 1 : 0);
    // Received datagrams are not clicks: a failed send goes to the error display here.
    try {
        SendArtPoll();
    } catch (const std::runtime_error& error) {
        form_.ShowError(QString::fromLocal8Bit(error.what()));
    }
}

// --- universe boxes -----------------------------------------------------------------------------

void NodePage::Edit_UniverseChange(int box) {
    QLineEdit* edit = form_.Edit_Universe.at(static_cast<std::size_t>(box));
    const std::optional<std::int32_t> v = numericbox::ReadBox(edit, ErrorDisplay());
    if (!v)
        return;
    const std::optional<std::int32_t> a =
        numericbox::ReadBox(form_.Edit_Universe[0], ErrorDisplay());
    if (!a)
        return;
    numericbox::ShowInBox(edit, form_.UpDownUniverse.at(static_cast<std::size_t>(box)),
                          numericbox::MergeNetSubNet(*v, *a));
}

void NodePage::UpDownUniverseClick(int box, numericbox::Arrow arrow) {
    QLineEdit* edit = form_.Edit_Universe.at(static_cast<std::size_t>(box));
    const std::optional<std::int32_t> v = numericbox::ReadBox(edit, ErrorDisplay());
    if (!v)
        return;
    numericbox::ShowInBox(edit, form_.UpDownUniverse.at(static_cast<std::size_t>(box)),
                          numericbox::StepUniverse(*v, arrow));
}

void NodePage::Edit_UniverseClick(int box) {
    form_.Edit_Universe.at(static_cast<std::size_t>(box))->selectAll();
}
