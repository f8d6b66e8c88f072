#include "artnet/NodePage.h"

#include "artnet/NodeNameText.h"
#include "artnet/UdpEndpoint.h"
#include "ui/GuardedSlot.h"
#include "ui/PageHost.h"
#include "ui/UpDown.h"

#include <QBrush>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>

namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Spacing of the search's two ArtPolls, kept on the wire without blocking the window.
constexpr int kSecondPollMs = 50;
// Art-Net nodes answer an ArtPoll within 3 s.
constexpr int kSearchAnswerMs = 3000;

// Marks a box whose text did not come from the selected node (design-time or another node's).
const char* const kNotReadProperty = "notReadFromNode";

} // namespace

NodePage::NodePage(PageHost& host, const NodePageControls& controls,
                   const NodeSearchControls& search, const UdpEndpoint& endpoint,
                   std::uint16_t localPort)
    : host_(host), c_(controls), search_(search), endpoint_(endpoint), localPort_(localPort) {
    for (PendingAnswer* pending : {&addressAnswer_, &ipProgAnswer_}) {
        pending->timer = new QTimer(&lifetime_);
        pending->timer->setSingleShot(true);
        pending->timer->setInterval(kAnswerMs);
        QObject::connect(pending->timer, &QTimer::timeout, &lifetime_, [this, pending] {
            host_.Log(QStringLiteral("No answer from ") + pending->from.value(0));
            pending->from.clear();
        });
    }
    SetIpSettingsRead(false);
    clock = [] { return std::chrono::steady_clock::now(); };
    auto* silence = new QTimer(&lifetime_);
    silence->setInterval(1000);
    QObject::connect(silence, &QTimer::timeout, &lifetime_, [this] { MarkSilentNodes(); });
    silence->start();
    writeTimer_ = new QTimer(&lifetime_);
    writeTimer_->setSingleShot(true);
    writeTimer_->setInterval(kAnswerMs);
    QObject::connect(writeTimer_, &QTimer::timeout, &lifetime_, [this] { ReportKept(); });
    searchTimer_ = new QTimer(&lifetime_);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(kSearchAnswerMs);
    QObject::connect(searchTimer_, &QTimer::timeout, &lifetime_, [this] { searching_ = false; });
    QObject::connect(search_.SpeedButton1, &QPushButton::clicked, &lifetime_,
                     Guarded(host_, [this] { SpeedButton1Click(); }));
    QObject::connect(search_.SpeedButton3, &QPushButton::clicked, &lifetime_,
                     Guarded(host_, [this] { SpeedButton3Click(); }));
    QObject::connect(search_.TreeView1, &QTreeWidget::itemSelectionChanged, &lifetime_,
                     [this] { TreeView1Change(); });
    // A user's choice only: selecting an item from code does not run the change handler.
    QObject::connect(c_.ComboBox_MAC, &QComboBox::activated, &lifetime_,
                     Guarded(host_, [this] { ComboBox_MACChange(); }));
    QObject::connect(c_.SpeedButton4, &QPushButton::clicked, &lifetime_,
                     Guarded(host_, [this] { SpeedButton4Click(); }));
    QObject::connect(c_.SpeedButton25, &QPushButton::clicked, &lifetime_,
                     Guarded(host_, [this] { SpeedButton25Click(); }));
    QObject::connect(c_.SpeedButton6, &QPushButton::clicked, &lifetime_,
                     Guarded(host_, [this] { SpeedButton6Click(); }));
    QObject::connect(c_.SpeedButton7, &QPushButton::clicked, &lifetime_,
                     Guarded(host_, [this] { SpeedButton7Click(); }));
    for (int box = 0; box < 4; ++box) {
        QLineEdit* edit = c_.Edit_Universe[static_cast<std::size_t>(box)];
        numericbox::WireNumericBox(
            edit, c_.UpDownUniverse[static_cast<std::size_t>(box)],
            {[this, box] { Edit_UniverseChange(box); },
             [this, box](numericbox::Arrow arrow) { UpDownUniverseClick(box, arrow); }, false});
        numericbox::AttachClick(edit, [this, box] { Edit_UniverseClick(box); });
        // What the technician types from now on is not overwritten by the search's replies.
        QObject::connect(edit, &QLineEdit::textEdited, &lifetime_, [this] { searching_ = false; });
    }
}

numericbox::ErrorDisplay NodePage::ErrorDisplay() const {
    return [this](const QString& message) { host_.ShowError(message); };
}

// --- discovery --------------------------------------------------------------------------------

void NodePage::SpeedButton1Click() {
    const std::uint16_t wanted = localPort_ != 0 ? localPort_ : endpoint_.LocalPort();
    if (!endpoint_.IsBound() || endpoint_.LocalPort() != wanted) {
        host_.Log(QStringLiteral("Port Error !!!"));
        return;
    }
    tableFullLogged_ = false;
    searching_ = true;
    searchTimer_->start();
    host_.Log(QStringLiteral("Find nodes..."));
    SendArtPoll();
    // Not a click any more: the guard takes a failed send to the error display, as for one.
    QTimer::singleShot(kSecondPollMs, &lifetime_, Guarded(host_, [this] { SendArtPoll(); }));
}

void NodePage::SendArtPoll() {
    const QString host = search_.ComboBoxSend->currentText();
    const std::size_t length = artnet::BuildArtPoll(host_.Tx());
    host_.SendArtNetPacket(host, length);
    host_.Log(QStringLiteral("Send To IP:") + host + QStringLiteral(" Art-Net Poll Length:") +
              QString::number(length));
}

void NodePage::HandleArtPollReply(std::span<const std::uint8_t> datagram, const QString& fromIp) {
    const artnet::PollReply reply = artnet::ParsePollReply(datagram);
    if (reply.opcode != artnet::OpPollReply)
        return;
    if (!reply.complete) {
        host_.LogIgnored(fromIp, QStringLiteral("ArtPollReply shorter than 198 bytes"));
        return;
    }
    const QString ipText = FromStd(artnet::IpText(reply.ip));
    const QString macText = FromStd(artnet::MacText(reply.mac));
    const QString name = artnet::NodeNameText(reply.longName);
    // A search brings a burst of replies: their lines are shown together, once per tick.
    host_.LogBatched(QStringLiteral("Receive from IP:") + ipText + QStringLiteral(" OpPollReply ") +
                     name + QStringLiteral("MAC:") + macText);
    const bool answersRequest = addressAnswer_.Matches(ipText) || addressAnswer_.Matches(fromIp);
    if (answersRequest)
        Answered(addressAnswer_);

    const artnet::NodeTable::Applied applied = table_.Apply(reply);
    if (applied.index < 0) {
        if (!tableFullLogged_)
            host_.Log(QStringLiteral("Node table full (%1 nodes): node ").arg(table_.kCapacity) +
                      ipText + QStringLiteral(" MAC:") + macText +
                      QStringLiteral(" and any further new node not listed"));
        tableFullLogged_ = true;
        return;
    }
    const int index = applied.index;
    heard_[static_cast<std::size_t>(index)] = clock();
    if (applied.added) {
        search_.TreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList{}));
        c_.ComboBox_MAC->addItem(FromStd(artnet::MacListItem(index, macText.toStdString())));
        // Until the user chooses a node the newest one is selected; after that a node that
        // appears does not take the page from the node being worked on.
        if (!userChoseNode_)
            c_.ComboBox_MAC->setCurrentIndex(index);
    }
    ShowNodeText(index, name);
    CheckIpConflicts(index, applied.previousIp);
    CheckWritten(index, reply.bindIndex == 0 ? 1 : reply.bindIndex);
    if (gone_[static_cast<std::size_t>(index)])
        ShowGone(index, false);
    // Only the selected node's own replies fill the page: the answer to a request or a
    // search, or news. A chatty node repeating itself does not overwrite what the user is
    // typing.
    if (index == SelectedNode() &&
        (answersRequest || searching_ || index != pageNode_ || table_[index].ip != shown_.ip ||
         table_[index].universe != shown_.universe))
        FillPageFromNode(index);
    else if (index == pageNode_)
        MarkUnconfirmed(); // the boxes stay; what the node now reports may differ
}

void NodePage::ShowNodeText(int index, const QString& longName) {
    QTreeWidgetItem* item = search_.TreeView1->topLevelItem(index);
    if (!item)
        return;
    const artnet::NodeEntry& entry = table_[index];
    QString text = QString::number(index) + QLatin1Char('[') + FromStd(artnet::IpText(entry.ip)) +
                   QLatin1Char(']') + longName + QStringLiteral("MAC:") +
                   FromStd(artnet::MacText(entry.mac));
    if (!entry.Addressable())
        text += QStringLiteral(" (") + KindText(entry) + QLatin1Char(')');
    item->setText(0, text);
}

void NodePage::CheckIpConflicts(int index, const artnet::Ipv4& previousIp) {
    for (const int other : table_.SharingIp(index)) {
        const auto pair = std::minmax(other, index);
        const std::pair<artnet::Mac, artnet::Mac> macs{table_[pair.first].mac,
                                                       table_[pair.second].mac};
        if (std::find(conflictsLogged_.begin(), conflictsLogged_.end(), macs) !=
            conflictsLogged_.end())
            continue;
        conflictsLogged_.push_back(macs);
        host_.Log(QStringLiteral("IP conflict: ") + FromStd(artnet::IpText(table_[index].ip)) +
                  QStringLiteral(" is used by ") + FromStd(artnet::PlainMacText(macs.first)) +
                  QStringLiteral(" and ") + FromStd(artnet::PlainMacText(macs.second)));
    }
    MarkConflicts(table_[index].ip);
    if (previousIp != table_[index].ip)
        MarkConflicts(previousIp);
}

void NodePage::MarkConflicts(const artnet::Ipv4& ip) {
    const std::vector<int> users = table_.UsingIp(ip);
    const bool conflict = users.size() > 1;
    for (const int i : users) {
        QTreeWidgetItem* item = search_.TreeView1->topLevelItem(i);
        if (!item)
            continue;
        item->setIcon(
            0, conflict ? search_.TreeView1->style()->standardIcon(QStyle::SP_MessageBoxWarning)
                        : QIcon());
        item->setForeground(0, conflict ? QBrush(Qt::red) : QBrush());
    }
}

void NodePage::FillPageFromNode(int index) {
    const artnet::NodeEntry& entry = table_[index];
    if (index != pageNode_) {
        // Another node's IP settings are not this node's.
        pageNode_ = index;
        Answered(ipProgAnswer_);
        SetIpSettingsRead(false);
    }
    shown_ = entry;
    c_.Edit_IPAddr->setText(FromStd(artnet::IpText(entry.ip)));
    for (std::size_t p = 0; p < 4; ++p) {
        c_.Edit_Universe[p]->setText(QString::number(entry.universe[p]));
        c_.UpDownUniverse[p]->setPosition(entry.universe[p]);
    }
    MarkUnconfirmed();
}

void NodePage::SetIpSettingsRead(bool read) {
    ipSettingsRead_ = read;
    c_.SpeedButton7->setVisible(read);
    for (QLineEdit* box : {c_.Edit_IPAddr, c_.Edit_Mask, c_.Edit_gateway}) {
        box->setProperty(kNotReadProperty, !read);
        QFont font = box->font();
        font.setItalic(!read);
        box->setFont(font);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Text,
                         read ? c_.TabSheet1->palette().color(QPalette::Text) : QColor(Qt::gray));
        box->setPalette(palette);
    }
}

void NodePage::SpeedButton3Click() {
    search_.TreeView1->clear();
    c_.ComboBox_MAC->clear();
    table_.Clear();
    if (forgetResponders)
        forgetResponders();
    tableFullLogged_ = false;
    userChoseNode_ = false;
    pageNode_ = -1;
    conflictsLogged_.clear();
    gone_.fill(false);
    pendingWrite_ = {};
    MarkUnconfirmed();
    Answered(addressAnswer_);
    Answered(ipProgAnswer_);
    SetIpSettingsRead(false);
}

void NodePage::TreeView1Change() {
    const QList<QTreeWidgetItem*> selected = search_.TreeView1->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = search_.TreeView1->indexOfTopLevelItem(selected.first());
    if (index < 0 || index >= table_.NodeCount())
        return;
    SelectNode(index);
    host_.Log(selected.first()->text(0));
}

void NodePage::ComboBox_MACChange() {
    const int index = c_.ComboBox_MAC->currentIndex();
    if (index >= 0)
        SelectNode(index);
}

void NodePage::SelectNode(int index) {
    if (index < 0 || index >= table_.NodeCount())
        return;
    userChoseNode_ = true;
    c_.ComboBox_MAC->setCurrentIndex(index);
    FillPageFromNode(index);
}

int NodePage::SelectedNode() const {
    const int index = c_.ComboBox_MAC->currentIndex();
    return index >= 0 && index < table_.NodeCount() ? index : 0;
}

QString NodePage::SelectedNodeIp() const {
    return FromStd(artnet::IpText(table_[SelectedNode()].ip));
}

bool NodePage::PendingAnswer::Waiting() const {
    return timer && timer->isActive();
}

void NodePage::Expect(PendingAnswer& pending, const QStringList& from) {
    pending.from = from;
    pending.timer->start();
}

void NodePage::Answered(PendingAnswer& pending) {
    pending.timer->stop();
    pending.from.clear();
}

void NodePage::WarnIfShared() {
    const std::vector<int> others = table_.SharingIp(SelectedNode());
    if (others.empty())
        return;
    host_.Log(QStringLiteral("Warning: ") + SelectedNodeIp() +
              QStringLiteral(" is used by %1 nodes; each of them may take this write")
                  .arg(others.size() + 1));
}

// --- addressing ---------------------------------------------------------------------------------

void NodePage::SendArtAddress(Mode mode) {
    if (table_.NodeCount() == 0 || !Addressable(SelectedNode()))
        return;
    // The node table's address of the selected node, never a box another reply filled.
    const QString host = SelectedNodeIp();
    const auto send = [&](std::size_t length) {
        host_.SendArtNetPacket(host, length);
        host_.Log(QStringLiteral("Send To IP:") + host +
                  QStringLiteral(" Art-Net OpAddress Length:") + QString::number(length));
    };
    if (mode == Mode::Read) {
        send(artnet::BuildArtAddressRead(host_.Tx()));
        Expect(addressAnswer_, {host});
        return;
    }
    const int index = SelectedNode();
    const artnet::NodeEntry& node = table_[index];
    if (!node.Addressable()) {
        host_.Log(host + QStringLiteral(" is a ") + KindText(node) +
                  QStringLiteral(", not a node with ports to address: nothing sent"));
        return;
    }
    PendingWrite write{index, {}};
    for (std::size_t p = 0; p < 4; ++p) {
        const std::optional<std::int32_t> v =
            numericbox::ReadBox(c_.Edit_Universe[p], ErrorDisplay());
        if (!v)
            return;
        // Only the ports whose box differs from what the node reports.
        if (node.Reported(static_cast<int>(p)) && *v != node.universe[p])
            write.asked[p] = *v;
    }
    if (std::none_of(write.asked.begin(), write.asked.end(), [](const auto& a) { return a; })) {
        host_.Log(QStringLiteral("Every port of ") + host +
                  QStringLiteral(" already has the universe shown: nothing written"));
        return;
    }
    WarnIfShared();
    // One ArtAddress per bind that has a port to change: a node that reports one port per
    // reply takes only the switches of the bind it is sent to.
    std::array<bool, 256> sent{};
    for (std::size_t p = 0; p < 4; ++p) {
        const std::uint8_t bind = node.bind[p];
        if (!write.asked[p] || sent[bind])
            continue;
        sent[bind] = true;
        std::array<std::optional<std::int32_t>, 4> outputs{};
        for (std::size_t q = 0; q < 4; ++q)
            if (node.bind[q] == bind && write.asked[q])
                outputs[node.slot[q]] = write.asked[q];
        send(artnet::BuildArtAddressWrite(host_.Tx(), bind, outputs));
    }
    pendingWrite_ = write;
    writeTimer_->start();
    Expect(addressAnswer_, {host});
}

void NodePage::SendArtIpProg(Mode mode) {
    if (table_.NodeCount() == 0 || !Addressable(SelectedNode()))
        return;
    const QString host = SelectedNodeIp();
    QStringList answerFrom{host};
    std::size_t length = 0;
    if (mode == Mode::Read) {
        length = artnet::BuildArtIpProgRead(host_.Tx());
    } else {
        // Only values this node gave may be written back (the button is hidden until then).
        if (!ipSettingsRead_)
            return;
        if (const artnet::NodeEntry& node = table_[SelectedNode()]; !node.Addressable()) {
            host_.Log(host + QStringLiteral(" is a ") + KindText(node) +
                      QStringLiteral(", not a node with ports to address: nothing sent"));
            return;
        }
        // A wrong address could lock the user out of the node: check all three first.
        const std::pair<QLineEdit*, QLabel*> boxes[] = {
            {c_.Edit_IPAddr, c_.Label3}, {c_.Edit_Mask, c_.Label4}, {c_.Edit_gateway, c_.Label11}};
        std::array<artnet::Ipv4, 3> values{};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& [box, label] = boxes[i];
            const std::optional<artnet::Ipv4> ip =
                artnet::ParseDottedIpv4(box->text().toStdString());
            if (!ip) {
                host_.Log(label->text() + QStringLiteral(" \"") + box->text() +
                          QStringLiteral("\" is not a valid IPv4 address; IP settings not sent"));
                return;
            }
            values[i] = *ip;
        }
        SetIpSettingsRead(false);
        WarnIfShared();
        length = artnet::BuildArtIpProgWrite(host_.Tx(), values[0], values[1], values[2],
                                             c_.ComboBox_dhcp->currentIndex());
        // A node may answer from the address it was just given.
        answerFrom << FromStd(artnet::IpText(values[0]));
    }
    host_.SendArtNetPacket(host, length);
    host_.Log(QStringLiteral("Send To IP:") + host + QStringLiteral(" Art-Net OpIpProg Length:") +
              QString::number(length));
    Expect(ipProgAnswer_, answerFrom);
}

void NodePage::HandleArtIpProgReply(std::span<const std::uint8_t> datagram, const QString& fromIp) {
    const artnet::IpProgReply reply = artnet::ParseIpProgReply(datagram);
    if (reply.opcode != artnet::OpIpProgReply)
        return;
    if (!reply.complete) {
        host_.LogIgnored(fromIp,
                         QStringLiteral("ArtIpProgReply too short to hold the IP settings"));
        return;
    }
    // Only the node the page asked, while it is asked: nothing else may fill these boxes.
    if (!ipProgAnswer_.Matches(fromIp)) {
        host_.LogIgnored(fromIp, QStringLiteral("ArtIpProgReply not asked for"));
        return;
    }
    Answered(ipProgAnswer_);
    host_.Log(QStringLiteral("Receive from IP") + fromIp + QStringLiteral(" OpIpProgReply:"));
    c_.Edit_IPAddr->setText(FromStd(artnet::IpText(reply.ip)));
    c_.Edit_Mask->setText(FromStd(artnet::IpText(reply.mask)));
    c_.Edit_gateway->setText(FromStd(artnet::IpText(reply.gateway)));
    c_.ComboBox_dhcp->setCurrentIndex(reply.Dhcp() ? 1 : 0);
    SetIpSettingsRead(true);
    // Received datagrams are not clicks: a failed send goes to the error display here.
    try {
        SendArtPoll();
    } catch (const std::runtime_error& error) {
        host_.ShowError(QString::fromLocal8Bit(error.what()));
    }
}

// --- universe boxes -----------------------------------------------------------------------------

void NodePage::Edit_UniverseChange(int box) {
    QLineEdit* edit = c_.Edit_Universe.at(static_cast<std::size_t>(box));
    const std::optional<std::int32_t> v = numericbox::ReadBox(edit, ErrorDisplay());
    if (!v)
        return;
    const int lead = LeadBox(box);
    const std::optional<std::int32_t> a =
        numericbox::ReadBox(c_.Edit_Universe.at(static_cast<std::size_t>(lead)), ErrorDisplay());
    if (!a)
        return;
    numericbox::ShowInBox(edit, c_.UpDownUniverse.at(static_cast<std::size_t>(box)),
                          numericbox::MergeNetSubNet(*v, lead == box ? *v : *a));
    MarkUnconfirmed();
}

void NodePage::UpDownUniverseClick(int box, numericbox::Arrow arrow) {
    QLineEdit* edit = c_.Edit_Universe.at(static_cast<std::size_t>(box));
    const std::optional<std::int32_t> v = numericbox::ReadBox(edit, ErrorDisplay());
    if (!v)
        return;
    numericbox::ShowInBox(edit, c_.UpDownUniverse.at(static_cast<std::size_t>(box)),
                          numericbox::StepUniverse(*v, arrow));
}

void NodePage::Edit_UniverseClick(int box) {
    c_.Edit_Universe.at(static_cast<std::size_t>(box))->selectAll();
}
