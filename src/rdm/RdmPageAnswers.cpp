// The RDM page's answers: checked whole before any field is read, then shown in the responder's
// row and, for the responder selected, on the page.

#include "rdm/RdmPage.h"

#include "rdm/ArtTod.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmLabelText.h"
#include "ui/PageHost.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Response types; only an ACK (or the first part of an overflowing one) carries the data.
using rdm::kResponseAckTimer;
using rdm::kResponseNack;

QString Hex4(std::uint16_t value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

QString LabelShown(std::span<const std::uint8_t> data) {
    return QString::fromStdString(rdm::ShownLabel(data));
}

} // namespace

// Every check comes before a field is decoded: what fails one changes nothing and says why.
bool RdmPage::ResponseAccepted(const QString& fromIp, std::span<const std::uint8_t> datagram) {
    rdm::ResponseFault fault = rdm::CheckRdmResponse(datagram);
    if (fault == rdm::ResponseFault::NotAResponse)
        return false; // a request, such as the tool's own broadcast heard back
    // The ACK that ends an ACK_OVERFLOW carries the rest only: its length is checked joined.
    const bool pdlRule = fault == rdm::ResponseFault::DeviceInfoLength ||
                         fault == rdm::ResponseFault::LabelTooLong ||
                         fault == rdm::ResponseFault::PersonalityDescriptionLength;
    if (const auto parts = overflow_.find(rdm::ReadUid(datagram, rdm::kSourceUidOffset));
        pdlRule && parts != overflow_.end() &&
        parts->second.pid == rdm::ParseRdmResponse(datagram).pid)
        fault = rdm::ResponseFault::None;
    rdm::RdmRequestLog::Request asked;
    if (fault == rdm::ResponseFault::None)
        fault = SentRequests.Match(datagram, clock(), &asked);
    if (fault == rdm::ResponseFault::None &&
        !RdmUidList.Contains(rdm::ReadUid(datagram, rdm::kSourceUidOffset)))
        fault = rdm::ResponseFault::UnknownResponder;
    if (fault != rdm::ResponseFault::None) {
        host_.LogIgnored(fromIp, QString::fromLatin1(rdm::ResponseFaultText(fault)));
        return false;
    }
    const std::uint8_t responseType = datagram[rdm::kPortIdOffset];
    if (responseType == kResponseNack)
        host_.Log(QString::fromStdString(rdm::NackLine(datagram)));
    else if (responseType == kResponseAckTimer)
        host_.Log(QString::fromStdString(rdm::AckTimerLine(datagram)));
    FollowUpQueued(rdm::ReadUid(datagram, rdm::kSourceUidOffset), datagram,
                   asked.pid == rdm::kPidQueuedMessage);
    return true;
}

void RdmPage::HandleRdmResponse(std::span<const std::uint8_t> datagram, const QString& fromIp) {
    if (!ResponseAccepted(fromIp, datagram))
        return;
    const rdm::RdmResponse response = rdm::ParseRdmResponse(datagram);
    const std::uint8_t responseType =
        datagram.size() > rdm::kPortIdOffset ? datagram[rdm::kPortIdOffset] : 0;
    const bool carriesData = responseType != kResponseNack && responseType != kResponseAckTimer;

    QString kind;
    if (response.commandClass == rdm::kGetCommandResponse)
        kind = QStringLiteral(" RDM_GET_COMMAND_RESPONSE PID:0x");
    else if (response.commandClass == rdm::kSetCommandResponse)
        kind = QStringLiteral(" RDM_SET_COMMAND_RESPONSE PID:0x");
    else
        return;

    // An answer belongs to the responder it comes from: it fills that responder's row, and
    // the page's boxes only when that is the responder selected. Unlisted responders change
    // nothing.
    const std::uint64_t source = rdm::ReadUid(datagram, rdm::kSourceUidOffset);
    const std::uint8_t transaction =
        datagram.size() > rdm::kTransactionOffset ? datagram[rdm::kTransactionOffset] : 0;
    answers_.Answered(source, transaction);
    std::vector<std::uint8_t> joined;
    rdm::RdmResponse whole = response;
    if (JoinOverflow(source, responseType, response, joined))
        return;
    if (!joined.empty())
        whole.data = joined;
    const int row = RdmUidList.Find(source);
    const bool onPage = row >= 0 && row == SelectedRow();
    if (onPage)
        ShowResponder(source);

    if (response.commandClass == rdm::kGetCommandResponse) {
        switch (response.pid) {
        case rdm::kPidManufacturerLabel:
            if (carriesData && onPage)
                c_.Edit_Manu->setText(LabelShown(whole.data));
            break;
        case rdm::kPidDeviceModelDescription:
            if (carriesData && onPage)
                c_.Edit_Model->setText(LabelShown(whole.data));
            break;
        case rdm::kPidDeviceLabel:
            if (carriesData && onPage)
                c_.Edit_DeviceName->setText(LabelShown(whole.data));
            break;
        case rdm::kPidDmxPersonalityDescription:
            if (carriesData && onPage)
                ApplyPersonalityDescription(whole.data);
            break;
        case rdm::kPidDeviceInfo:
            if (row < 0)
                break;
            sweeps.OnDeviceInfoReply(static_cast<std::uint32_t>(c_.ComboBox_UID->count()), row);
            if (carriesData)
                ApplyDeviceInfo(row, whole.data);
            else if (onPage && responseType == kResponseNack)
                shown.personalityCount = 0; // no count to ask descriptions with
            break;
        default:
            break;
        }
    }

    host_.Log(QStringLiteral("Receive from IP") + fromIp + kind + Hex4(response.pid));
}

void RdmPage::ApplyDeviceInfo(int row, std::span<const std::uint8_t> data) {
    const rdm::DeviceInfo info = rdm::DecodeDeviceInfo(data);
    rdm::UidRow& target = RdmUidList.rows[static_cast<std::size_t>(row)];
    target.Footprint = info.footprint;
    // 0xFFFF: no DMX footprint, nothing to address; other values outside 1..512 say nothing.
    target.NoStartAddress = info.startAddress == rdm::kNoStartAddress;
    target.HasStartAddress = info.startAddress >= 1 && info.startAddress <= 512;
    target.StartAddress =
        target.HasStartAddress ? rdm::StartIndexFromReported(info.startAddress) : std::uint16_t{0};
    UpdateUidLabel(row);
    if (row != SelectedRow())
        return;

    c_.Edit_Category->setText(QString::fromLatin1(rdm::ProductCategoryText(info.productCategory)));
    c_.Edit_footprint->setText(QString::number(info.footprint));
    shown.noFootprint = target.NoStartAddress;
    if (target.NoStartAddress) {
        shown.addressRead = shown.addressEdited = false;
        c_.Edit_address->setText(QString::fromUtf8(rdm::kNoStartAddressText));
    } else if (!shown.addressEdited) { // the technician's own entry stays until written or read
        shown.addressRead = target.HasStartAddress;
        if (target.HasStartAddress)
            c_.Edit_address->setText(QString::number(target.StartAddress + 1));
    }
    shown.personalityCount = info.personalityCount;
    shown.currentPersonality = info.currentPersonality;
    QComboBox* box = c_.ComboBox_personality;
    for (int i = box->count() - 1; i >= 0; --i) // a smaller count drops what is past it
        if (box->itemData(i).toInt() > shown.personalityCount)
            box->removeItem(i);
    SelectShownPersonality();
}

void RdmPage::ApplyPersonalityDescription(std::span<const std::uint8_t> data) {
    const rdm::PersonalityDescription d = rdm::DecodePersonalityDescription(data);
    const int number = d.personality;
    // Stored by the number the answer gives: a missing one leaves a gap, never a shift.
    if (data.size() < 3 || number < 1 || number > shown.personalityCount)
        return;
    const QString text = QStringLiteral("Mode ") + QString::number(number) + QStringLiteral("(") +
                         QString::number(d.footprint) + QStringLiteral("ch)");
    QComboBox* box = c_.ComboBox_personality;
    int at = 0;
    while (at < box->count() && box->itemData(at).toInt() < number)
        ++at;
    if (at < box->count() && box->itemData(at).toInt() == number)
        box->setItemText(at, text);
    else
        box->insertItem(at, text, number);
    SelectShownPersonality();
}

void RdmPage::SelectShownPersonality() {
    if (shown.personalityEdited)
        return;
    QComboBox* box = c_.ComboBox_personality;
    box->setCurrentIndex(box->findData(shown.currentPersonality));
}

void RdmPage::ShowResponder(std::uint64_t uid) {
    if (shown.uid == uid)
        return;
    if (shown.uid == 0) { // edits made before anything was shown belong to this one
        shown.uid = uid;
        return;
    }
    shown = Shown{};
    shown.uid = uid;
    c_.ComboBox_personality->clear();
}
