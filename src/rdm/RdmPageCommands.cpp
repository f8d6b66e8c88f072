// The RDM page's requests: one ArtRdm per command, addressed to the responder of one row.

#include "rdm/RdmPage.h"

#include "rdm/ArtTod.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmLabelText.h"
#include "ui/PageHost.h"

#include <array>
#include <string_view>

// Returns false for a row outside the list, writing nothing and using no transaction number.
// Otherwise it starts the ArtRdm frame for that row's UID and port-address with the current
// transaction number, then advances the counter so the next frame gets the next number.
bool RdmPage::BeginRdmFrame(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= RdmUidList.count)
        return false;
    const rdm::UidRow& target = RdmUidList.rows[static_cast<std::size_t>(row)];
    rdm::BeginRdmFrame(host_.Tx(), target.Uid, target.PortAddress, RdmTransactionNumber++);
    host_.Log(QStringLiteral("No.") + QString::number(row + 1) + QStringLiteral("----->:") +
              QString::fromStdString(rdm::UidHex(target.Uid)) + QStringLiteral(" Uni:") +
              QString::number(target.PortAddress));
    return true;
}

// The finished frame is recorded once in SentRequests with the current time, however many hosts it
// then goes to. ResponseAccepted matches answers against these records, so a frame sent without
// this step would have its answers ignored.
void RdmPage::FinishRdmFrame(const QStringList& hosts) {
    const std::size_t length = rdm::FinishRdmFrame(host_.Tx());
    SentRequests.Sent(host_.Tx(), clock());
    for (const QString& host : hosts) {
        host_.SendArtNetPacket(host, length);
        host_.Log(QStringLiteral("Send To IP:") + host);
    }
}

// Nothing is sent for a row outside the list. When no host is known for the row, the failure is
// logged and the method returns before BeginRdmFrame, so no transaction number is used up.
void RdmPage::SendCommand(int row, std::uint8_t commandClass, std::uint16_t pid,
                          std::span<const std::uint8_t> data, const QString& logLine) {
    if (row < 0 || static_cast<std::size_t>(row) >= RdmUidList.count)
        return;
    const QStringList hosts = RdmHosts(row);
    if (hosts.isEmpty()) {
        // Art-Net 4 gives ArtRdm no broadcast: without a node there is nowhere to send it.
        const rdm::UidRow& target = RdmUidList.rows[static_cast<std::size_t>(row)];
        host_.Log(QStringLiteral("No node known for UID %1 on universe %2: press \"Find\" first")
                      .arg(QString::fromStdString(rdm::UidHex(target.Uid)))
                      .arg(target.PortAddress));
        return;
    }
    // This is read before BeginRdmFrame advances the counter, so it is the number the frame
    // carries and the one an answer will echo.
    const std::uint8_t transaction = RdmTransactionNumber;
    if (!BeginRdmFrame(row))
        return;
    const std::uint64_t uid = RdmUidList.rows[static_cast<std::size_t>(row)].Uid;
    rdm::WriteRdmCommand(host_.Tx(), commandClass, pid, data);
    // watchSends_ is true only while SendWatched's callback runs, so only those sends are
    // registered with answers_.
    if (watchSends_)
        answers_.Sent(uid, transaction);
    FinishRdmFrame(hosts);
    host_.Log(logLine);
}

// The row is looked up by UID at call time, so the command reaches the right responder even after
// the list has been sorted or trimmed. An unknown UID sends nothing. The Watching object sets
// watchSends_ for the call, and its destructor clears it when the scope exits, including when the
// callback throws.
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

// The clamped address is sent big-endian, high byte first. For example, 300 (0x012C) goes out as
// 0x01, 0x2C.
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

// The label is cut to at most kMaxLabelLength bytes by CutUtf8. The span built from it points into
// bytes, which stays alive until SendCommand has copied the data into the frame.
void RdmPage::RdmSetDeviceLabel(int row, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const std::string_view label = rdm::CutUtf8(
        {bytes.constData(), static_cast<std::size_t>(bytes.size())}, rdm::kMaxLabelLength);
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(label.data()),
                                             label.size());
    SendCommand(row, rdm::kSetCommand, rdm::kPidDeviceLabel, data,
                QStringLiteral("Send Command:->SET:E120_DEVICE_LABEL"));
}
