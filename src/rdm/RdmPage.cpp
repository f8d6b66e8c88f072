#include "rdm/RdmPage.h"

#include "ui/GuardedSlot.h"
#include "ui/NumericBox.h"
#include "app/TForm1.h"
#include "ui/ToggleCaption.h"
#include "artnet/NodePage.h"
#include "rdm/ArtTod.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmLabelText.h"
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

QString LabelShown(std::span<const std::uint8_t> data) {
    return QString::fromStdString(rdm::ShownLabel(data));
}

} // namespace

RdmPage::RdmPage(TForm1& form)
    : form_(form), answers_([this](std::uint64_t uid) {
          form_.Log(QStringLiteral("No answer from ") + QString::fromStdString(rdm::UidText(uid)));
      }) {
    clock = [] { return std::chrono::steady_clock::now(); };
    form_.nodes().forgetResponders = [this] { ClearUidList(); };
    todTimer_ = new QTimer(&form_);
    todTimer_->setSingleShot(true);
    todTimer_->setTimerType(Qt::PreciseTimer);
    todTimer_->setInterval(rdm::TodDiscovery::kAnswerTime);
    QObject::connect(todTimer_, &QTimer::timeout, [this] { TodAnswerTimeout(); });

    // What the technician changes by hand is what "写Write" sends.
    QObject::connect(form_.ComboBox_personality, &QComboBox::activated,
                     [this] { shown.personalityEdited = true; });
    QObject::connect(form_.Edit_DeviceName, &QLineEdit::textEdited,
                     [this] { shown.labelEdited = true; });
    QObject::connect(form_.Edit_address, &QLineEdit::textEdited,
                     [this] { shown.addressEdited = true; });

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
    const auto now = clock();
    const std::vector<std::uint16_t> unanswered = discovery_.Unanswered(now);
    if (discovery_.Waiting()) { // the timer came early: wait for the rest of the second
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(discovery_.DueAt() - now);
        todTimer_->start(std::max(left, std::chrono::milliseconds(1)));
        return;
    }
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

    // New entries leave the technician's choice where it is (an empty list selects the first).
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
    const int selected = SelectedRow();
    const std::uint64_t selectedUid = selected >= 0 ? RdmUidList.rows[selected].Uid : 0;
    const int n = form_.ComboBox_UID->count();
    RdmUidList.SortByStartAddress(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        UpdateUidLabel(i);
    if (selected >= 0)
        SelectUid(selectedUid);
}

int RdmPage::SelectedRow() const {
    const int index = form_.ComboBox_UID->currentIndex();
    return index >= 0 && static_cast<std::size_t>(index) < RdmUidList.count ? index : -1;
}

void RdmPage::SelectUid(std::uint64_t uid) {
    const int row = RdmUidList.Find(uid);
    if (row >= 0 && row < form_.ComboBox_UID->count())
        form_.ComboBox_UID->setCurrentIndex(row);
}

void RdmPage::ClearUidList() {
    pagePacer.Cancel();
    patchPacer.Cancel();
    form_.ComboBox_UID->clear();
    RdmUidList.Clear();
    nodeOfUid_.clear();
    shown = Shown{};
}

QString RdmPage::RdmHost(std::uint64_t uid) const {
    const auto found = nodeOfUid_.find(uid);
    return found != nodeOfUid_.end() ? found->second : SendHost();
}

// --- commands -----------------------------------------------------------------------------

bool RdmPage::BeginRdmFrame(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= RdmUidList.count)
        return false;
    const rdm::UidRow& target = RdmUidList.rows[static_cast<std::size_t>(row)];
    rdm::BeginRdmFrame(form_.link().Tx(), target.Uid, target.PortAddress, RdmTransactionNumber++);
    form_.Log(QStringLiteral("No.") + QString::number(row + 1) + QStringLiteral("----->:") +
              QString::fromStdString(rdm::UidHex(target.Uid)) + QStringLiteral(" Uni:") +
              QString::number(target.PortAddress));
    return true;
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

void RdmPage::SendCommand(int row, std::uint8_t commandClass, std::uint16_t pid,
                          std::span<const std::uint8_t> data, const QString& logLine) {
    const std::uint8_t transaction = RdmTransactionNumber;
    if (!BeginRdmFrame(row))
        return;
    const std::uint64_t uid = RdmUidList.rows[static_cast<std::size_t>(row)].Uid;
    rdm::WriteRdmCommand(form_.link().Tx(), commandClass, pid, data);
    if (watchSends_)
        answers_.Sent(uid, transaction);
    FinishRdmFrame();
    form_.Log(logLine);
}

void RdmPage::SendWatched(std::uint64_t uid, const std::function<void(int row)>& send) {
    const int row = RdmUidList.Find(uid);
    if (row < 0)
        return;
    struct Watching {
        bool& flag;
        explicit Watching(bool& f) : flag(f) { flag = true; }
        ~Watching() { flag = false; }
    } watching(watchSends_);
    send(row);
}

void RdmPage::RdmGetDeviceInfo(int row) {
    SendCommand(row, rdm::kGetCommand, rdm::kPidDeviceInfo, {},
                QStringLiteral("Send Command:->GET:E120_DEVICE_INFO"));
}

void RdmPage::RdmGetDeviceLabel(int row) {
    SendCommand(row, rdm::kGetCommand, rdm::kPidDeviceLabel, {},
                QStringLiteral("Send Command:->GET:E120_DEVICE_LABEL"));
}

void RdmPage::RdmGetManufacturerLabel(int row) {
    SendCommand(row, rdm::kGetCommand, rdm::kPidManufacturerLabel, {},
                QStringLiteral("Send Command:->GET:E120_MANUFACTURER_LABEL"));
}

void RdmPage::RdmGetModelDescription(int row) {
    SendCommand(row, rdm::kGetCommand, rdm::kPidDeviceModelDescription, {},
                QStringLiteral("Send Command:->GET:E120_DEVICE_MODEL_DESCRIPTION"));
}

void RdmPage::RdmGetPersonalityDescription(int row, std::uint8_t personality) {
    const std::array<std::uint8_t, 1> data{personality};
    SendCommand(row, rdm::kGetCommand, rdm::kPidDmxPersonalityDescription, data,
                QStringLiteral("Send Command:->GET:E120_Personality_DESCRIPTION"));
}

void RdmPage::RdmSetStartAddress(int row, std::int64_t address) {
    const std::uint16_t sent = rdm::ClampStartAddress(address);
    const std::array<std::uint8_t, 2> data{static_cast<std::uint8_t>(sent >> 8),
                                           static_cast<std::uint8_t>(sent & 0xFF)};
    SendCommand(row, rdm::kSetCommand, rdm::kPidDmxStartAddress, data,
                QStringLiteral("Send Command:->SET:E120_DMX_START_ADDRESS ") +
                    QString::number(sent));
}

void RdmPage::RdmSetIdentify(int row, std::uint8_t value) {
    const std::array<std::uint8_t, 1> data{value};
    SendCommand(row, rdm::kSetCommand, rdm::kPidIdentifyDevice, data,
                QStringLiteral("Send Command:->SET:E120_IDENTIFY_DEVICE") + QString::number(value));
}

void RdmPage::RdmSetPersonality(int row, std::uint8_t personality) {
    const std::array<std::uint8_t, 1> data{personality};
    SendCommand(row, rdm::kSetCommand, rdm::kPidDmxPersonality, data,
                QStringLiteral("Send Command:->SET:E120_DMX_PERSONALITY"));
}

void RdmPage::RdmSetDeviceLabel(int row, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const std::string_view label = rdm::CutUtf8(
        {bytes.constData(), static_cast<std::size_t>(bytes.size())}, rdm::kMaxLabelLength);
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(label.data()),
                                             label.size());
    SendCommand(row, rdm::kSetCommand, rdm::kPidDeviceLabel, data,
                QStringLiteral("Send Command:->SET:E120_DEVICE_LABEL"));
}

// --- answers ------------------------------------------------------------------------------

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

    // An answer belongs to the responder it comes from: it fills that responder's row, and
    // the page's boxes only when that is the responder selected. Unlisted responders change
    // nothing.
    const std::uint64_t source = rdm::ReadUid(datagram, rdm::kSourceUidOffset);
    const std::uint8_t transaction =
        datagram.size() > rdm::kTransactionOffset ? datagram[rdm::kTransactionOffset] : 0;
    answers_.Answered(source, transaction);
    const int row = RdmUidList.Find(source);
    const bool onPage = row >= 0 && row == SelectedRow();
    if (onPage)
        ShowResponder(source);

    if (response.commandClass == rdm::kGetCommandResponse) {
        switch (response.pid) {
        case rdm::kPidManufacturerLabel:
            if (carriesData && onPage)
                form_.Edit_Manu->setText(LabelShown(response.data));
            break;
        case rdm::kPidDeviceModelDescription:
            if (carriesData && onPage)
                form_.Edit_Model->setText(LabelShown(response.data));
            break;
        case rdm::kPidDeviceLabel:
            if (carriesData && onPage)
                form_.Edit_DeviceName->setText(LabelShown(response.data));
            break;
        case rdm::kPidDmxPersonalityDescription:
            if (carriesData && onPage)
                ApplyPersonalityDescription(response.data);
            break;
        case rdm::kPidDeviceInfo:
            if (row < 0)
                break;
            form_.sweeps.OnDeviceInfoReply(static_cast<std::uint32_t>(form_.ComboBox_UID->count()),
                                           row);
            if (carriesData)
                ApplyDeviceInfo(row, response.data);
            else if (onPage && responseType == kResponseNack)
                shown.personalityCount = 0; // no count to ask descriptions with
            break;
        default:
            break;
        }
    }

    form_.Log(QStringLiteral("Receive from IP") + fromIp + kind + Hex4(response.pid));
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

    form_.Edit_Category->setText(
        QString::fromLatin1(rdm::ProductCategoryText(info.productCategory)));
    form_.Edit_footprint->setText(QString::number(info.footprint));
    shown.noFootprint = target.NoStartAddress;
    if (target.NoStartAddress) {
        shown.addressRead = shown.addressEdited = false;
        form_.Edit_address->setText(QString::fromUtf8(rdm::kNoStartAddressText));
    } else if (!shown.addressEdited) { // the technician's own entry stays until written or read
        shown.addressRead = target.HasStartAddress;
        if (target.HasStartAddress)
            form_.Edit_address->setText(QString::number(target.StartAddress + 1));
    }
    shown.personalityCount = info.personalityCount;
    shown.currentPersonality = info.currentPersonality;
    QComboBox* box = form_.ComboBox_personality;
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
    QComboBox* box = form_.ComboBox_personality;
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
    QComboBox* box = form_.ComboBox_personality;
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
    form_.ComboBox_personality->clear();
}

// --- the page -----------------------------------------------------------------------------

void RdmPage::ComboBox_UIDChange() {
    const int row = SelectedRow();
    if (row >= 0)
        StartRead(RdmUidList.rows[static_cast<std::size_t>(row)].Uid);
}

void RdmPage::SpeedButton8Click() {
    const int row = SelectedRow();
    if (row >= 0)
        StartRead(RdmUidList.rows[static_cast<std::size_t>(row)].Uid);
}

void RdmPage::StartRead(std::uint64_t uid) {
    ShowResponder(uid);
    shown.addressEdited = shown.personalityEdited = shown.labelEdited = false;
    shown.personalityCount = -1; // asked again: the descriptions wait for this answer
    form_.ComboBox_personality->clear();

    auto get = [this, uid](void (RdmPage::*command)(int)) -> RdmPacer::Step {
        return [this, uid, command] {
            SendWatched(uid, [this, command](int row) { (this->*command)(row); });
            return true;
        };
    };
    std::vector<RdmPacer::Step> steps;
    steps.push_back([this, uid] {
        deviceInfoAskedAt_ = RdmAnswerWatch::Clock::now();
        SendWatched(uid, [this](int row) { RdmGetDeviceInfo(row); });
        return true;
    });
    steps.push_back(get(&RdmPage::RdmGetDeviceLabel));
    steps.push_back(get(&RdmPage::RdmGetManufacturerLabel));
    steps.push_back(get(&RdmPage::RdmGetModelDescription));
    // The descriptions go with the count this responder gives; until its DEVICE_INFO answer
    // came (at most the answer time) the step waits, one gap at a time.
    steps.push_back([this, uid] {
        if (shown.uid != uid)
            return true;
        if (shown.personalityCount < 0 &&
            RdmAnswerWatch::Clock::now() - deviceInfoAskedAt_ < std::chrono::seconds(1))
            return false;
        std::vector<RdmPacer::Step> descriptions;
        for (int n = 1; n <= shown.personalityCount; ++n)
            descriptions.push_back([this, uid, n] {
                SendWatched(uid, [this, n](int row) {
                    RdmGetPersonalityDescription(row, static_cast<std::uint8_t>(n));
                });
                return true;
            });
        pagePacer.Append(std::move(descriptions));
        return true;
    });

    // A new choice ends the read of the previous one, but lets a write finish first.
    if (pagePacer.Busy() && !readRunning_)
        pagePacer.Append(std::move(steps));
    else
        pagePacer.Start(std::move(steps), [this] { readRunning_ = false; });
    readRunning_ = true;
}

void RdmPage::SpeedButton9Click() {
    const QString text = form_.Edit_address->text();
    const bool noAddress = text == QString::fromUtf8(rdm::kNoStartAddressText);
    const std::optional<std::int32_t> address =
        noAddress ? std::optional<std::int32_t>(0) : numericbox::ReadNumber(text);
    if (!address) {
        form_.ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    const int row = SelectedRow();
    if (row < 0)
        return;
    const std::uint64_t uid = RdmUidList.rows[static_cast<std::size_t>(row)].Uid;
    ShowResponder(uid);

    // Only what this responder reported or the technician changed since the last read.
    std::vector<RdmPacer::Step> steps;
    auto step = [this, uid](std::function<void(int row)> send) -> RdmPacer::Step {
        return [this, uid, send = std::move(send)] {
            SendWatched(uid, send);
            return true;
        };
    };
    if (!noAddress && !shown.noFootprint && (shown.addressRead || shown.addressEdited)) {
        const std::int64_t value = *address;
        steps.push_back(step([this, value](int r) { RdmSetStartAddress(r, value); }));
        shown.addressRead = true;
    }
    QComboBox* personalities = form_.ComboBox_personality;
    if (shown.personalityEdited && personalities->currentIndex() >= 0) {
        const int personality = personalities->currentData().toInt();
        if (personality >= 1 && personality <= 255)
            steps.push_back(step([this, personality](int r) {
                RdmSetPersonality(r, static_cast<std::uint8_t>(personality));
            }));
    }
    if (shown.labelEdited) {
        const QString label = form_.Edit_DeviceName->text();
        steps.push_back(step([this, label](int r) { RdmSetDeviceLabel(r, label); }));
    }
    steps.push_back(step([this](int r) { RdmGetDeviceInfo(r); }));
    shown.addressEdited = shown.personalityEdited = shown.labelEdited = false;
    readRunning_ = false;
    pagePacer.Start(std::move(steps));
}

void RdmPage::BitBtn_IdentifyClick() {
    // The state is kept apart from the caption, which the language file may change.
    ToggleCaption* identify = ToggleCaption::Of(form_.BitBtn_Identify);
    identify->Flip();
    const bool start = identify->IsOn();
    const int row = SelectedRow();
    if (row >= 0)
        SendWatched(RdmUidList.rows[static_cast<std::size_t>(row)].Uid,
                    [this, start](int r) { RdmSetIdentify(r, start ? 1 : 0); });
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
    shown.addressEdited = true;
}
