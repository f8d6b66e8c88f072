#pragma once
// RDM discovery, parameter messages and the RDM page. The page's work is split by purpose:
// RdmPage.cpp (the page's controls and tick), RdmPageDiscovery.cpp (ArtTod, the responder
// list), RdmPageCommands.cpp (requests) and RdmPageAnswers.cpp (responses).

#include "artnet/NodeProtocol.h"
#include "rdm/RdmAnswerWatch.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmPacer.h"
#include "rdm/RdmPageControls.h"
#include "rdm/RdmResponseCheck.h"
#include "rdm/RdmSweeps.h"
#include "rdm/RdmUidList.h"
#include "rdm/TodAssembly.h"
#include "rdm/TodDiscovery.h"
#include "ui/UpDown.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

class PageHost;
class QComboBox;
class QLineEdit;
class QPushButton;
class TForm2;

namespace patch {
struct PatchRow;
}

class RdmPage {
public:
    // universeBoxes: the Art-Net page's Edit_Universe1..4, the port-addresses discovery asks
    // for; findButton and sendToBox: the window's "Find" button and send-to address; nodes:
    // the nodes found, which carry ArtRdm for a responder no ArtTodData placed yet.
    RdmPage(PageHost& host, const RdmPageControls& controls,
            const std::array<QLineEdit*, 4>& universeBoxes, QPushButton* findButton,
            QComboBox* sendToBox, const artnet::NodeTable& nodes);

    // The patch window the page opens, once the window has one; set by the window.
    std::function<TForm2*()> patchWindow;

    // The responders, row i = entry i of ComboBox_UID (also the patch window's rows).
    rdm::UidTable RdmUidList;
    // The DEVICE_INFO and identify sweeps over the list, one step per tick on this page.
    RdmSweeps sweeps;
    void TickJob();
    std::uint8_t RdmTransactionNumber = 0;

    // What the page's boxes show and where it came from. Filled only from answers of the
    // responder selected in ComboBox_UID; reset when another responder is shown.
    struct Shown {
        std::uint64_t uid = 0;      // the responder the boxes belong to; 0: none yet
        bool addressRead = false;   // Edit_address holds the start address it reported
        bool noFootprint = false;   // it reported start address 0xFFFF: nothing to address
        bool addressEdited = false; // changed by the technician since the last read
        bool personalityEdited = false;
        bool labelEdited = false;
        int personalityCount = -1; // from its DEVICE_INFO; -1 until one came
        int currentPersonality = 0;
    };
    Shown shown;

    // The page's requests (read, write) and the patch window's, each paced by its own timer.
    static constexpr double kRequestGapMs = 50;
    RdmPacer pagePacer;
    RdmPacer patchPacer;
    // The clock of answer times; tests replace it.
    std::function<std::chrono::steady_clock::time_point()> clock;
    // The addresses an ArtRdm for the responder of `row` is sent to: the node that reported
    // it, else every node with an output port on its universe. Empty when no node is known:
    // ArtRdm is never broadcast.
    QStringList RdmHosts(int row) const;
    // The RDM requests sent and not yet answered.
    rdm::RdmRequestLog SentRequests;

    // --- discovery ------------------------------------------------------------------------
    void SpeedButton2Click();
    void SendTodControl(std::uint16_t portAddress);
    // The discovery's timer: progress while the nodes discover, then an ArtTodRequest for
    // each universe without a table, and once more for those still without one.
    void TodAnswerTimeout();
    static constexpr int kProgressMs = 1000;
    void HandleTodData(std::span<const std::uint8_t> datagram, const QString& fromIp);
    void UpdateUidLabel(int row);
    void SortUidListByAddress();
    // The row of the entry selected in ComboBox_UID, -1 for none; and selecting by UID.
    int SelectedRow() const;
    void SelectUid(std::uint64_t uid);
    // The node list's clear button: no entries, the UIDs of the former rows 0, count 0.
    void ClearUidList();
    // A patch list file's rows replace the list; the responder selected stays so if listed.
    void TakeLoadedList(std::span<const patch::PatchRow> rows);

    // --- commands to the responder of one row -------------------------------------------
    // Each names its target; a row outside the list sends nothing.
    void RdmGetDeviceInfo(int row);
    void RdmGetDeviceLabel(int row);
    void RdmGetManufacturerLabel(int row);
    void RdmGetModelDescription(int row);
    void RdmGetPersonalityDescription(int row, std::uint8_t personality);
    void RdmSetStartAddress(int row, std::int64_t address);
    void RdmSetIdentify(int row, std::uint8_t value);
    void RdmSetPersonality(int row, std::uint8_t personality);
    void RdmSetDeviceLabel(int row, const QString& label);
    void HandleRdmResponse(std::span<const std::uint8_t> datagram, const QString& fromIp);
    // After ACK_TIMER the answer is fetched with GET QUEUED_MESSAGE once the responder's delay
    // is over, until the awaited parameter (or a status message) comes, at most kQueuedTries
    // times.
    static constexpr int kQueuedTries = 5;
    void RdmGetQueuedMessage(int row);

    // Sends with `send` on behalf of the technician: an unanswered request is logged as
    // "No answer from <uid>". The UID is looked up when the request goes out; a responder
    // no longer listed is skipped.
    void SendWatched(std::uint64_t uid, const std::function<void(int row)>& send);

    // --- the page -------------------------------------------------------------------------
    void ComboBox_UIDChange();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void BitBtn_IdentifyClick();
    void ImageBClick();
    void SpeedButton20Click();
    void OpenPatchWindow();
    void Edit_addressChange();
    void Edit_addressClick();
    void UpDown3Click(UpDown::Button button);

private:
    bool BeginRdmFrame(int row);
    void FinishRdmFrame(const QStringList& hosts);
    void SendCommand(int row, std::uint8_t commandClass, std::uint16_t pid,
                     std::span<const std::uint8_t> data, const QString& logLine);
    bool ResponseAccepted(const QString& fromIp, std::span<const std::uint8_t> datagram);
    QString SendHost() const;
    // The nodes with an output on the universe; the send-to address when none is known.
    QStringList NodesOfUniverse(std::uint16_t portAddress) const;
    QStringList TodHosts(std::uint16_t portAddress) const;
    // The universe of the port chosen in ComboBox_Port, as its box on the Art-Net page says.
    std::uint16_t SelectedPortAddress() const;
    // Makes the page show the responder of `uid`; a different one starts with nothing read.
    void ShowResponder(std::uint64_t uid);
    void StartRead(std::uint64_t uid);
    void ApplyDeviceInfo(int row, std::span<const std::uint8_t> data);
    void ApplyPersonalityDescription(std::span<const std::uint8_t> data);
    void SelectShownPersonality();
    struct Awaited {
        std::uint16_t pid = 0;
        std::uint8_t commandClass = 0;
        int tries = 0;
    };
    std::unordered_map<std::uint64_t, Awaited> awaited_; // by responder UID
    // The parts of an answer given in ACK_OVERFLOW, joined before it is decoded.
    struct Overflow {
        std::uint16_t pid = 0;
        std::vector<std::uint8_t> data;
        int parts = 0;
    };
    static constexpr std::size_t kMaxJoined = 4096;
    static constexpr int kMaxParts = 32;
    std::unordered_map<std::uint64_t, Overflow> overflow_;
    // An ACK_OVERFLOW part is kept and the same GET sent again (true: nothing to decode yet);
    // the final ACK's data is joined to the parts in `joined`.
    bool JoinOverflow(std::uint64_t uid, std::uint8_t responseType, const rdm::RdmResponse& r,
                      std::vector<std::uint8_t>& joined);
    QObject queuedTimers_; // context of the follow-up timers
    // An answer to QUEUED_MESSAGE or an ACK_TIMER: follows up or ends the wait.
    void FollowUpQueued(std::uint64_t uid, std::span<const std::uint8_t> datagram,
                        bool askedQueued);

    // Where an ArtRdm for a UID goes: the node that reported it in ArtTodData (a unicast, as
    // Art-Net asks of controllers).
    std::unordered_map<std::uint64_t, QString> nodeOfUid_;
    const artnet::NodeTable& nodes_;
    rdm::TodDiscovery discovery_;
    rdm::TodAssembly tables_;
    // A whole table from `node` for the universe: its responders no longer in it go.
    void KeepOnly(const QString& node, std::uint16_t portAddress,
                  const std::vector<std::uint64_t>& uids);
    rdm::TodDiscovery::Clock::time_point discoveryStarted_{};
    long long progressShown_ = 0;
    QTimer todTimer_;
    PageHost& host_;
    RdmPageControls c_;
    std::array<QLineEdit*, 4> universeBoxes_;
    QComboBox* sendToBox_;
    bool fullReported_ = false;
    bool watchSends_ = false;
    bool readRunning_ = false; // the page's batch is a read (a new choice may cancel it)
    RdmAnswerWatch::Clock::time_point deviceInfoAskedAt_;
    RdmAnswerWatch answers_;
};
