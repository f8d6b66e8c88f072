#pragma once
// RDM discovery, parameter messages and the RDM page.

#include "app/UpDown.h"
#include "rdm/RdmResponseCheck.h"
#include "rdm/RdmUidList.h"
#include "rdm/TodDiscovery.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>

class QTimer;
class TForm1;

class RdmPage {
public:
    explicit RdmPage(TForm1& form);

    // The responders, row i = entry i of ComboBox_UID (also the patch window's rows).
    rdm::UidTable RdmUidList;
    std::uint8_t RdmTransactionNumber = 0;
    // From the last DEVICE_INFO response, whatever row it was for.
    std::uint8_t PersonalityCount = 1;
    std::uint8_t CurrentPersonality = 1;
    // The pause between consecutive requests of one button; tests replace it.
    std::function<void(double ms)> wait;
    // The clock of answer times; tests replace it.
    std::function<std::chrono::steady_clock::time_point()> clock;
    // The address an ArtRdm for this UID is sent to.
    QString RdmHost(std::uint64_t uid) const;
    // The RDM requests sent and not yet answered.
    rdm::RdmRequestLog SentRequests;

    // --- discovery ------------------------------------------------------------------------
    void SpeedButton2Click();
    void SendTodControl(std::uint16_t portAddress);
    // A second after "Find": an ArtTodRequest for each universe no ArtTodData answered.
    void TodAnswerTimeout();
    void HandleTodData(const QString& fromIp);
    void UpdateUidLabel(int row);
    void SortUidListByAddress();
    // The node list's clear button: no entries, the UIDs of the former rows 0, count 0.
    void ClearUidList();

    // --- commands to the responder at CurrentUidIndex ---------------------------------------
    void RdmGetDeviceInfo();
    void RdmGetDeviceLabel();
    void RdmGetManufacturerLabel();
    void RdmGetModelDescription();
    void RdmGetPersonalityDescription(std::uint8_t personality);
    void RdmSetStartAddress(std::int64_t address);
    void RdmSetIdentify(std::uint8_t value);
    void RdmSetPersonality();
    void RdmSetDeviceLabel();
    void HandleRdmResponse(const QString& fromIp);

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
    void BeginRdmFrame();
    void FinishRdmFrame();
    void SendRdmFrame(std::size_t length);
    void SendCommand(std::uint8_t commandClass, std::uint16_t pid,
                     std::span<const std::uint8_t> data, const QString& logLine);
    int ResponseRow(std::uint64_t sourceUid) const;
    bool ResponseAccepted(const QString& fromIp, std::span<const std::uint8_t> datagram);
    QString SendHost() const;
    // The universe of the port chosen in ComboBox_Port, as its box on the Art-Net page says.
    std::uint16_t SelectedPortAddress() const;

    // Where an ArtRdm for a UID goes: the node that reported it in ArtTodData (a unicast, as
    // Art-Net asks of controllers); UIDs not listed here go to the send-to address.
    std::unordered_map<std::uint64_t, QString> nodeOfUid_;
    rdm::TodDiscovery discovery_;
    QTimer* todTimer_ = nullptr;
    TForm1& form_;
    bool fullReported_ = false;
};
