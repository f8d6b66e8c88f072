#include "rdm/RdmPage.h"

#include "app/GuardedSlot.h"
#include "app/NumericBox.h"
#include "app/TForm1.h"
#include "app/WaitMs.h"
#include "artnet/NodePage.h"
#include "rdm/ArtTod.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmResponseCheck.h"
#include "rdm/TForm2.h"
#include "rdm/TodDataCheck.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>

namespace {

constexpr double kRequestGapMs = 50;
const QString kIdentifyCaption = QStringLiteral("识别Identify");
const QString kStopIdentifyCaption = QStringLiteral("取消识别");

// Response types; only an ACK (or the first part of an overflowing one) carries the data.
using rdm::kResponseAckTimer;
using rdm::kResponseNack;

class LabelClick : public QObject {
public:
    LabelClick(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            onClick_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

QString Hex4(std::uint16_t value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

RdmPage::RdmPage(TForm1& form) : form_(form) {
    wait = [](double ms) { WaitMs(ms); };
    clock = [] { return std::chrono::steady_clock::now(); };
    form_.nodes().forgetResponders = [this] { ClearUidList(); };
    todTimer_ = new QTimer(&form_);
    todTimer_->setSingleShot(true);
    todTimer_->setInterval(rdm::TodDiscovery::kAnswerTime);
    QObject::connect(todTimer_, &QTimer::timeout, [this] { TodAnswerTimeout(); });

    QObject::connect(form_.SpeedButton2, &QPushButton::clicked,
                     Guarded(form_, [this] { SpeedButton2Click(); }));
    QObject::connect(form_.ComboBox_UID, &QComboBox::activated,
                     Guarded(form_, [this] { ComboBox_UIDChange(); }));
    QObject::connect(form_.SpeedButton8, &QPushButton::clicked,
                     Guarded(form_, [this] { SpeedButton8Click(); }));
    QObject::connect(form_.SpeedButton9, &QPushButton::clicked,
                     Guarded(form_, [this] { SpeedButton9Click(); }));
    QObject::connect(form_.BitBtn_Identify, &QPushButton::clicked,
                     Guarded(form_, [this] { BitBtn_IdentifyClick(); }));
    form_.ImageB->installEventFilter(new LabelClick(form_.ImageB, [this] { ImageBClick(); }));

    numericbox::AttachKeyFilter(form_.Edit_address);
    numericbox::AttachClick(form_.Edit_address, [this] { Edit_addressClick(); });
    QObject::connect(form_.Edit_address, &QLineEdit::textChanged, [this] { Edit_addressChange(); });
    QObject::connect(form_.UpDown3, &UpDown::clicked,
                     [this](UpDown::Button button) { UpDown3Click(button); });
}

QString RdmPage::SendHost() const {
    return form_.ComboBoxSend->currentText();
}

// --- discovery ----------------------------------------------------------------------------

void RdmPage::SpeedButton2Click() {
    form_.Log(QStringLiteral("Search for device Discover..."));
    std::array<std::uint16_t, 4> asked{};
    std::size_t count = 0;
    for (QLineEdit* box : form_.Edit_Universe) {
        const std::optional<std::int32_t> value = numericbox::ReadNumber(box->text());
        if (!value) {
            form_.ShowError(numericbox::ConversionErrorText(box->text()));
            break;
        }
        asked[count] = static_cast<std::uint16_t>(*value & 0x7FFF);
        SendTodControl(asked[count++]);
    }
    if (count == 0)
        return;
    discovery_.Started(std::span(asked).first(count), SendHost().toStdString(), clock());
    todTimer_->start();
}

void RdmPage::TodAnswerTimeout() {
    const std::vector<std::uint16_t> unanswered = discovery_.Unanswered(clock());
    const QString host = QString::fromStdString(discovery_.host());
    for (std::uint16_t portAddress : unanswered) {
        const std::size_t length = rdm::BuildTodRequest(form_.link().Tx(), portAddress);
        form_.SendArtNetPacket(host, length);
        form_.Log(QStringLiteral("No ArtTodData for universe %1 within 1 s: ArtTodRequest sent to ")
                      .arg(portAddress) +
                  host);
    }
}

std::uint16_t RdmPage::SelectedPortAddress() const {
    const int port = std::clamp(form_.ComboBox_Port->currentIndex(), 0, 3);
    const std::optional<std::int32_t> value =
        numericbox::ReadNumber(form_.Edit_Universe[static_cast<std::size_t>(port)]->text());
    return static_cast<std::uint16_t>(value.value_or(0) & 0x7FFF);
}

void RdmPage::SendTodControl(std::uint16_t portAddress) {
    const std::size_t length = rdm::BuildTodControl(form_.link().Tx(), portAddress);
    form_.SendArtNetPacket(SendHost(), length);
}

void RdmPage::HandleTodData(const QString& fromIp) {
    if (const rdm::TodFault fault = rdm::CheckTodData(form_.link().RxDatagram());
        fault != rdm::TodFault::None) {
        form_.LogIgnored(fromIp, QString::fromLatin1(rdm::TodFaultText(fault)));
        return;
    }
    const rdm::TodData tod = rdm::ParseTodData(form_.link().RxDatagram());
    discovery_.Answered(tod.portAddress);
    form_.sweeps.DeviceInfoSweep.rounds = tod.commandResponse == 0 ? 2 : 0;
    // Matched by port-address: nodes that reply per bind say Port 1 for every port.
    if (tod.portAddress != SelectedPortAddress())
        return;
    if (!RdmUidList.Full()) // emptied or reloaded since the last report
        fullReported_ = false;

    for (std::size_t i = 0; i < tod.uidsPresent; ++i) {
        const std::uint64_t uid = tod.uids[i];
        if (const int known = RdmUidList.Find(uid); known >= 0) {
            // The row keeps its port-address; its node is the last one to report it there.
            if (RdmUidList.rows[static_cast<std::size_t>(known)].PortAddress == tod.portAddress)
                nodeOfUid_[uid] = fromIp;
            continue;
        }
        const int row = RdmUidList.Append(uid, tod.portAddress);
        if (row >= 0)
            nodeOfUid_[uid] = fromIp;
        if (row < 0) {
            if (!fullReported_)
                form_.Log(QStringLiteral("RDM responder list full (%1 rows): UID %2 and further "
                                         "new responders are not listed")
                              .arg(rdm::UidTable::kCapacity)
                              .arg(QString::fromStdString(rdm::UidHex(uid))));
            fullReported_ = true;
            continue;
        }
        form_.ComboBox_UID->addItem(QString::fromStdString(
            rdm::UidLabel(static_cast<std::size_t>(row), RdmUidList.rows[row])));
        // The selection follows the UID's position in the packet, as it always has.
        form_.ComboBox_UID->setCurrentIndex(static_cast<int>(i));
    }

    form_.Log(QStringLiteral("Receive from IP") + fromIp + QStringLiteral(" Universe:") +
              QString::number(tod.portAddress) + QStringLiteral(" OpTodData:") +
              QString::number(tod.uidCount));
}

void RdmPage::UpdateUidLabel(int row) {
    QComboBox* box = form_.ComboBox_UID;
    const int selected = box->currentIndex();
    if (row >= 0 && row < box->count() && static_cast<std::size_t>(row) < RdmUidList.kCapacity)
        box->setItemText(row, QString::fromStdString(rdm::UidLabel(static_cast<std::size_t>(row),
                                                                   RdmUidList.rows[row])));
    box->setCurrentIndex(selected);
}

void RdmPage::SortUidListByAddress() {
    const int n = form_.ComboBox_UID->count();
    RdmUidList.SortByStartAddress(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        UpdateUidLabel(i);
}

void RdmPage::ClearUidList() {
    form_.ComboBox_UID->clear();
    RdmUidList.Clear();
    nodeOfUid_.clear();
}

QString RdmPage::RdmHost(std::uint64_t uid) const {
    const auto found = nodeOfUid_.find(uid);
    return found != nodeOfUid_.end() ? found->second : SendHost();
}

// --- commands -----------------------------------------------------------------------------

void RdmPage::BeginRdmFrame() {
    std::int32_t& index = form_.sweeps.CurrentUidIndex;
    if (index < 0 || index >= static_cast<std::int32_t>(rdm::UidTable::kCapacity))
        index = 0;
    const rdm::UidRow& row = RdmUidList.rows[static_cast<std::size_t>(index)];
    rdm::BeginRdmFrame(form_.link().Tx(), row.Uid, row.PortAddress, RdmTransactionNumber++);
    form_.Log(QStringLiteral("No.") + QString::number(index + 1) + QStringLiteral("----->:") +
              QString::fromStdString(rdm::UidHex(row.Uid)) + QStringLiteral(" Uni:") +
              QString::number(row.PortAddress));
}

void RdmPage::FinishRdmFrame() {
    const std::size_t length = rdm::FinishRdmFrame(form_.link().Tx());
    SentRequests.Sent(form_.link().Tx(), clock());
    SendRdmFrame(length);
}

void RdmPage::SendRdmFrame(std::size_t length) {
    const QString host = RdmHost(rdm::ReadUid(form_.link().Tx(), rdm::kDestinationUidOffset));
    form_.SendArtNetPacket(host, length);
    form_.Log(QStringLiteral("Send To IP:") + host);
}

void RdmPage::SendCommand(std::uint8_t commandClass, std::uint16_t pid,
                          std::span<const std::uint8_t> data, const QString& logLine) {
    BeginRdmFrame();
    rdm::WriteRdmCommand(form_.link().Tx(), commandClass, pid, data);
    FinishRdmFrame();
    form_.Log(logLine);
}

void RdmPage::RdmGetDeviceInfo() {
    SendCommand(rdm::kGetCommand, rdm::kPidDeviceInfo, {},
                QStringLiteral("Send Command:->GET:E120_DEVICE_INFO"));
}

void RdmPage::RdmGetDeviceLabel() {
    SendCommand(rdm::kGetCommand, rdm::kPidDeviceLabel, {},
                QStringLiteral("Send Command:->GET:E120_DEVICE_LABEL"));
}

void RdmPage::RdmGetManufacturerLabel() {
    SendCommand(rdm::kGetCommand, rdm::kPidManufacturerLabel, {},
                QStringLiteral("Send Command:->GET:E120_MANUFACTURER_LABEL"));
}

void RdmPage::RdmGetModelDescription() {
    SendCommand(rdm::kGetCommand, rdm::kPidDeviceModelDescription, {},
                QStringLiteral("Send Command:->GET:E120_DEVICE_MODEL_DESCRIPTION"));
}

void RdmPage::RdmGetPersonalityDescription(std::uint8_t personality) {
    const std::array<std::uint8_t, 1> data{personality};
    SendCommand(rdm::kGetCommand, rdm::kPidDmxPersonalityDescription, data,
                QStringLiteral("Send Command:->GET:E120_Personality_DESCRIPTION"));
}

void RdmPage::RdmSetStartAddress(std::int64_t address) {
    const std::uint16_t sent = rdm::ClampStartAddress(address);
    const std::array<std::uint8_t, 2> data{static_cast<std::uint8_t>(sent >> 8),
                                           static_cast<std::uint8_t>(sent & 0xFF)};
    SendCommand(rdm::kSetCommand, rdm::kPidDmxStartAddress, data,
                QStringLiteral("Send Command:->SET:E120_DMX_START_ADDRESS ") +
                    QString::number(sent));
}

void RdmPage::RdmSetIdentify(std::uint8_t value) {
    const std::array<std::uint8_t, 1> data{value};
    SendCommand(rdm::kSetCommand, rdm::kPidIdentifyDevice, data,
                QStringLiteral("Send Command:->SET:E120_IDENTIFY_DEVICE") + QString::number(value));
}

void RdmPage::RdmSetPersonality() {
    const std::array<std::uint8_t, 1> data{
        static_cast<std::uint8_t>(form_.ComboBox_personality->currentIndex() + 1)};
    SendCommand(rdm::kSetCommand, rdm::kPidDmxPersonality, data,
                QStringLiteral("Send Command:->SET:E120_DMX_PERSONALITY"));
}

void RdmPage::RdmSetDeviceLabel() {
    const QByteArray text = form_.Edit_DeviceName->text().toUtf8();
    const std::string_view label = rdm::CutUtf8(
        {text.constData(), static_cast<std::size_t>(text.size())}, rdm::kMaxLabelLength);
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(label.data()),
                                             label.size());
    SendCommand(rdm::kSetCommand, rdm::kPidDeviceLabel, data,
                QStringLiteral("Send Command:->SET:E120_DEVICE_LABEL"));
}

int RdmPage::ResponseRow(std::uint64_t sourceUid) const {
    // A late answer must fill its own responder's row, not the one addressed since.
    for (std::size_t i = 0; i < RdmUidList.count; ++i)
        if (RdmUidList.rows[i].Uid == sourceUid)
            return static_cast<int>(i);
    const std::int32_t index = form_.sweeps.CurrentUidIndex;
    return index >= 0 && index < static_cast<std::int32_t>(rdm::UidTable::kCapacity) ? index : 0;
}

// Every check comes before a field is decoded: what fails one changes nothing and says why.
bool RdmPage::ResponseAccepted(const QString& fromIp, std::span<const std::uint8_t> datagram) {
    rdm::ResponseFault fault = rdm::CheckRdmResponse(datagram);
    if (fault == rdm::ResponseFault::NotAResponse)
        return false; // a request, such as the tool's own broadcast heard back
    if (fault == rdm::ResponseFault::None)
        fault = SentRequests.Match(datagram, clock());
    if (fault == rdm::ResponseFault::None &&
        !RdmUidList.Contains(rdm::ReadUid(datagram, rdm::kSourceUidOffset)))
        fault = rdm::ResponseFault::UnknownResponder;
    if (fault != rdm::ResponseFault::None) {
        form_.LogIgnored(fromIp, QString::fromLatin1(rdm::ResponseFaultText(fault)));
        return false;
    }
    const std::uint8_t responseType = datagram[rdm::kPortIdOffset];
    if (responseType == kResponseNack)
        form_.Log(QString::fromStdString(rdm::NackLine(datagram)));
    else if (responseType == kResponseAckTimer)
        form_.Log(QString::fromStdString(rdm::AckTimerLine(datagram)));
    return true;
}

void RdmPage::HandleRdmResponse(const QString& fromIp) {
    const std::span<const std::uint8_t> datagram = form_.link().RxDatagram();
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

    if (response.commandClass == rdm::kGetCommandResponse) {
        auto label = [&] {
            const std::string_view text = rdm::LabelText(response.data);
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        };
        switch (response.pid) {
        case rdm::kPidManufacturerLabel:
            if (carriesData)
                form_.Edit_Manu->setText(label());
            break;
        case rdm::kPidDeviceModelDescription:
            if (carriesData)
                form_.Edit_Model->setText(label());
            break;
        case rdm::kPidDeviceLabel:
            if (carriesData)
                form_.Edit_DeviceName->setText(label());
            break;
        case rdm::kPidDmxPersonalityDescription:
            if (carriesData) {
                const rdm::PersonalityDescription d =
                    rdm::DecodePersonalityDescription(response.data);
                QComboBox* box = form_.ComboBox_personality;
                box->addItem(QStringLiteral("Mode ") + QString::number(d.personality) +
                             QStringLiteral("(") + QString::number(d.footprint) +
                             QStringLiteral("ch)"));
                if (CurrentPersonality == d.personality && d.personality >= 1 &&
                    d.personality <= box->count())
                    box->setCurrentIndex(d.personality - 1);
            }
            break;
        case rdm::kPidDeviceInfo: {
            form_.sweeps.OnDeviceInfoReply(static_cast<std::uint32_t>(form_.ComboBox_UID->count()));
            if (!carriesData)
                break;
            const rdm::DeviceInfo info = rdm::DecodeDeviceInfo(response.data);
            form_.Edit_Category->setText(
                QString::fromLatin1(rdm::ProductCategoryText(info.productCategory)));
            const int row = ResponseRow(rdm::ReadUid(datagram, rdm::kSourceUidOffset));
            rdm::UidRow& target = RdmUidList.rows[static_cast<std::size_t>(row)];
            target.Footprint = info.footprint;
            form_.Edit_footprint->setText(QString::number(info.footprint));
            PersonalityCount = info.personalityCount;
            CurrentPersonality = info.currentPersonality;
            if (info.currentPersonality != 0 &&
                info.currentPersonality <= form_.ComboBox_personality->count())
                form_.ComboBox_personality->setCurrentIndex(info.currentPersonality - 1);
            target.NoStartAddress = info.startAddress == rdm::kNoStartAddress;
            target.StartAddress =
                target.NoStartAddress ? 0 : rdm::StartIndexFromReported(info.startAddress);
            form_.Edit_address->setText(target.NoStartAddress
                                            ? QString::fromUtf8(rdm::kNoStartAddressText)
                                            : QString::number(target.StartAddress + 1));
            UpdateUidLabel(row);
            break;
        }
        default:
            break;
        }
    }

    form_.Log(QStringLiteral("Receive from IP") + fromIp + kind + Hex4(response.pid));
}

// --- the page -----------------------------------------------------------------------------

void RdmPage::ComboBox_UIDChange() {
    form_.sweeps.CurrentUidIndex = form_.ComboBox_UID->currentIndex();
    SpeedButton8Click();
}

void RdmPage::SpeedButton8Click() {
    RdmGetDeviceInfo();
    wait(kRequestGapMs);
    RdmGetDeviceLabel();
    wait(kRequestGapMs);
    RdmGetManufacturerLabel();
    wait(kRequestGapMs);
    RdmGetModelDescription();
    wait(kRequestGapMs);
    form_.ComboBox_personality->clear();
    // The count left by the last DEVICE_INFO decoded before this press.
    const int count = PersonalityCount;
    for (int n = 1; n <= count; ++n) {
        RdmGetPersonalityDescription(static_cast<std::uint8_t>(n));
        wait(kRequestGapMs);
    }
}

void RdmPage::SpeedButton9Click() {
    const QString text = form_.Edit_address->text();
    const std::optional<std::int32_t> address = numericbox::ReadNumber(text);
    if (!address) {
        form_.ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    RdmSetStartAddress(*address);
    wait(kRequestGapMs);
    RdmSetPersonality();
    wait(kRequestGapMs);
    RdmSetDeviceLabel();
    wait(kRequestGapMs);
    RdmGetDeviceInfo();
}

void RdmPage::BitBtn_IdentifyClick() {
    QPushButton* button = form_.BitBtn_Identify;
    if (button->text() == kIdentifyCaption) {
        button->setText(kStopIdentifyCaption);
        RdmSetIdentify(1);
    } else {
        button->setText(kIdentifyCaption);
        RdmSetIdentify(0);
    }
}

void RdmPage::ImageBClick() {
    OpenPatchWindow();
}

void RdmPage::SpeedButton20Click() {
    OpenPatchWindow();
}

void RdmPage::OpenPatchWindow() {
    SortUidListByAddress();
    TForm2* patch = form_.Form2();
    if (!patch)
        return;
    patch->ListView1->clear();
    for (int i = 0; i < form_.ComboBox_UID->count(); ++i)
        patch->AddPatchRow(i);
    patch->PaintBox1->update();
    patch->show();
    patch->raise();
}

void RdmPage::Edit_addressChange() {
    QLineEdit* box = form_.Edit_address;
    if (box->text() == QString::fromUtf8(rdm::kNoStartAddressText))
        return; // a responder without a start address: nothing to keep in range
    const std::optional<std::int32_t> value = numericbox::ReadNumber(box->text());
    if (!value) {
        form_.ShowError(numericbox::ConversionErrorText(box->text()));
        return;
    }
    if (*value < 1)
        box->setText(QStringLiteral("1"));
    else if (*value > 512)
        box->setText(QStringLiteral("512"));
}

void RdmPage::Edit_addressClick() {
    form_.Edit_address->selectAll();
}

void RdmPage::UpDown3Click(UpDown::Button button) {
    QLineEdit* box = form_.Edit_address;
    if (box->text() == QString::fromUtf8(rdm::kNoStartAddressText))
        return; // no start address to step
    const std::optional<std::int32_t> value = numericbox::ReadNumber(box->text());
    if (!value) {
        form_.ShowError(numericbox::ConversionErrorText(box->text()));
        return;
    }
    const std::int32_t next = numericbox::StepWithin(
        *value, button == UpDown::Button::Next ? numericbox::Arrow::Up : numericbox::Arrow::Down, 1,
        512);
    box->setText(QString::number(next));
    form_.UpDown3->setPosition(next);
}
