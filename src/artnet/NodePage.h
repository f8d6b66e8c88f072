#pragma once
// Node discovery and addressing on the Art-Net page: the node search, the node table with its
// tree and MAC list, the universe boxes, and reading and writing a node's universes and IP
// settings.

#include "artnet/NodePageControls.h"
#include "artnet/NodeProtocol.h"
#include "ui/NumericBox.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class PageHost;
class QComboBox;
class QPushButton;
class QTimer;
class QTreeWidget;
class UdpEndpoint;

// The window's top, where the search is started and its nodes listed (layout names).
struct NodeSearchControls {
    QTreeWidget* TreeView1 = nullptr;    // one item per node
    QPushButton* SpeedButton1 = nullptr; // search
    QPushButton* SpeedButton3 = nullptr; // "清除": forget the nodes
    QComboBox* ComboBoxSend = nullptr;   // where the search goes
};

class NodePage {
public:
    // endpoint: the socket the replies come to; a search needs it bound to localPort (0: any).
    NodePage(PageHost& host, const NodePageControls& controls, const NodeSearchControls& search,
             const UdpEndpoint& endpoint, std::uint16_t localPort);

    enum class Mode { Read, Write };

    // --- discovery ---------------------------------------------------------------------------
    void SpeedButton1Click();
    void SendArtPoll();
    void HandleArtPollReply(std::span<const std::uint8_t> datagram, const QString& fromIp);
    void SpeedButton3Click();
    void TreeView1Change();
    void ComboBox_MACChange();
    void SelectNode(int index);

    const artnet::NodeTable& NodeTable() const { return table_; }
    std::int32_t NodeCount() const { return table_.NodeCount(); }
    // The node requests go to: the MAC list's item, or entry 0 when none is chosen.
    int SelectedNode() const;
    // The IP, mask and gateway boxes hold the selected node's own ArtIpProgReply.
    bool IpSettingsRead() const { return ipSettingsRead_; }

    // Run by "清除" after the nodes are forgotten: the RDM page empties its responder list
    // and box.
    std::function<void()> forgetResponders;

    // --- addressing ----------------------------------------------------------------------------
    void SendArtAddress(Mode mode);
    void SendArtIpProg(Mode mode);
    void HandleArtIpProgReply(std::span<const std::uint8_t> datagram, const QString& fromIp);
    void SpeedButton4Click() { SendArtAddress(Mode::Read); }
    void SpeedButton25Click() { SendArtAddress(Mode::Write); }
    void SpeedButton6Click() { SendArtIpProg(Mode::Read); }
    void SpeedButton7Click() { SendArtIpProg(Mode::Write); }

    // --- universe boxes (box 0..3 = Edit_Universe1..4) -----------------------------------------
    void Edit_UniverseChange(int box);
    void UpDownUniverseClick(int box, numericbox::Arrow arrow);
    void Edit_UniverseClick(int box);
    void Edit_Universe1Change() { Edit_UniverseChange(0); }
    void Edit_Universe2Change() { Edit_UniverseChange(1); }
    void Edit_Universe3Change() { Edit_UniverseChange(2); }
    void Edit_Universe4Change() { Edit_UniverseChange(3); }
    void UpDownUniverse1Click(numericbox::Arrow a) { UpDownUniverseClick(0, a); }
    void UpDownUniverse2Click(numericbox::Arrow a) { UpDownUniverseClick(1, a); }
    void UpDownUniverse3Click(numericbox::Arrow a) { UpDownUniverseClick(2, a); }
    void UpDownUniverse4Click(numericbox::Arrow a) { UpDownUniverseClick(3, a); }
    // The key rule shared by the universe boxes and Edit_Myuniverse.
    static QChar Edit_Universe1KeyPress(QChar key) { return numericbox::DigitKeyFilter(key); }

    // A node not heard for this long is shown as gone (Art-Net: a node answers an ArtPoll
    // within 3 s, and controllers poll every 2.5 to 3 s). Checked once a second.
    static constexpr std::chrono::seconds kGoneAfter{30};
    std::function<std::chrono::steady_clock::time_point()> clock;
    void MarkSilentNodes();
    bool Gone(int index) const { return gone_.at(static_cast<std::size_t>(index)); }

    // A request that waits for its node's answer: "No answer from <ip>" when none came in
    // time. An ArtIpProgReply is taken only while its request waits.
    static constexpr int kAnswerMs = 1000;

private:
    struct PendingAnswer {
        QTimer* timer = nullptr;
        QStringList from; // addresses the answer may come from
        bool Waiting() const;
        bool Matches(const QString& ip) const { return Waiting() && from.contains(ip); }
    };
    void Expect(PendingAnswer& pending, const QStringList& from);
    void Answered(PendingAnswer& pending);

    QString SelectedNodeIp() const;
    void ShowNodeText(int index, const QString& longName);
    void FillPageFromNode(int index);
    void SetIpSettingsRead(bool read);
    void CheckIpConflicts(int index, const artnet::Ipv4& previousIp);
    void MarkConflicts(const artnet::Ipv4& ip);
    void WarnIfShared();
    numericbox::ErrorDisplay ErrorDisplay() const;

    PageHost& host_;
    NodePageControls c_;
    NodeSearchControls search_;
    const UdpEndpoint& endpoint_;
    std::uint16_t localPort_;
    QObject lifetime_; // parent and context of the page's timers: they end with the page
    artnet::NodeTable table_;
    std::array<std::chrono::steady_clock::time_point, artnet::NodeTable::kCapacity> heard_{};
    std::array<bool, artnet::NodeTable::kCapacity> gone_{};
    void ShowGone(int index, bool gone);
    // False (and said so) for a node that reports IP 0.0.0.0: nothing can reach it.
    bool Addressable(int index);
    // What the node's tree item says it is when it is no node with ports to address.
    QString KindText(const artnet::NodeEntry& entry) const;
    // The ports written by the last ArtAddress and the universes asked; each bind's reply
    // is compared with them.
    struct PendingWrite {
        int node = -1;
        std::array<std::optional<std::int32_t>, 4> asked{};
    };
    PendingWrite pendingWrite_;
    void CheckWritten(int index, std::uint8_t bind);
    // The ports of the last write that no reply confirmed, once its answer time is over.
    void ReportKept();
    QTimer* writeTimer_ = nullptr;
    // The box of the port whose Net and Sub-Net port `box` shares (itself when none).
    int LeadBox(int box) const;
    // Italic and grey: the box holds a universe its node has not reported.
    void MarkUnconfirmed();
    bool searching_ = false; // replies to a search fill the page whatever it holds
    QTimer* searchTimer_ = nullptr;
    bool tableFullLogged_ = false;
    bool ipSettingsRead_ = false;
    bool userChoseNode_ = false; // from then on a new node does not take the selection
    int pageNode_ = -1;          // node whose values the page shows
    artnet::NodeEntry shown_;    // the values it was last filled with
    std::vector<std::pair<artnet::Mac, artnet::Mac>> conflictsLogged_;
    PendingAnswer addressAnswer_;
    PendingAnswer ipProgAnswer_;
};
