#pragma once
// Node discovery and addressing on the Art-Net page: the node search, the node table with its
// tree and MAC list, the universe boxes, and reading and writing a node's universes and IP
// settings.

#include "ui/NumericBox.h"
#include "artnet/NodeProtocol.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QTimer;

class TForm1;

class NodePage {
public:
    explicit NodePage(TForm1& form);

    enum class Mode { Read, Write };

    // --- discovery ---------------------------------------------------------------------------
    void SpeedButton1Click();
    void SendArtPoll();
    void HandleArtPollReply(const QString& fromIp);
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

    // Run by "清除" after the nodes are forgotten: the RDM page empties its responder list.
    std::function<void()> forgetResponders;

    // --- addressing ----------------------------------------------------------------------------
    void SendArtAddress(Mode mode);
    void SendArtIpProg(Mode mode);
    void HandleArtIpProgReply(const QString& fromIp);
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

    TForm1& form_;
    artnet::NodeTable table_;
    bool tableFullLogged_ = false;
    bool ipSettingsRead_ = false;
    bool userChoseNode_ = false; // from then on a new node does not take the selection
    int pageNode_ = -1;          // node whose values the page shows
    artnet::NodeEntry shown_;    // the values it was last filled with
    std::vector<std::pair<artnet::Mac, artnet::Mac>> conflictsLogged_;
    PendingAnswer addressAnswer_;
    PendingAnswer ipProgAnswer_;
};
