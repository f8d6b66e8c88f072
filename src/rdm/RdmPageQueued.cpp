// The RDM page's answers that come later: ACK_TIMER, then GET QUEUED_MESSAGE until the
// awaited parameter is handed over.

#include "rdm/RdmPage.h"

#include "rdm/ArtTod.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmUidList.h"
#include "ui/PageHost.h"

#include <algorithm>
#include <array>

namespace {

std::uint16_t U16At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset + 1 < d.size() ? static_cast<std::uint16_t>(d[offset] << 8 | d[offset + 1])
                                 : std::uint16_t{0};
}

} // namespace

void RdmPage::RdmGetQueuedMessage(int row) {
    const std::array<std::uint8_t, 1> data{rdm::kStatusError};
    SendCommand(row, rdm::kGetCommand, rdm::kPidQueuedMessage, data,
                QStringLiteral("Send Command:->GET:E120_QUEUED_MESSAGE"));
}

void RdmPage::FollowUpQueued(std::uint64_t uid, std::span<const std::uint8_t> d, bool askedQueued) {
    const std::uint8_t type = d[rdm::kPortIdOffset];
    const std::uint16_t pid = U16At(d, rdm::kPidOffset);
    const auto found = awaited_.find(uid);
    if (type == rdm::kResponseAckTimer && !askedQueued) {
        // A new wait: the parameter of this answer is the one to fetch.
        awaited_[uid] = {pid, static_cast<std::uint8_t>(d[rdm::kCommandClassOffset] - 1), 0};
    } else if (found == awaited_.end()) {
        return;
    } else if (askedQueued && type != rdm::kResponseAckTimer) {
        const bool statusMessage = pid == rdm::kPidStatusMessages && d[rdm::kPdlOffset] > 0;
        if (pid == found->second.pid || statusMessage || type == rdm::kResponseNack) {
            awaited_.erase(found); // handed over: decoded as a direct answer
            return;
        }
    } else if (!askedQueued) {
        return;
    }
    Awaited& a = awaited_[uid];
    if (++a.tries > kQueuedTries) {
        host_.Log(QStringLiteral("No queued answer for %1 from %2 after %3 tries: given up")
                      .arg(QString::fromStdString(rdm::PidName(a.pid)),
                           QString::fromStdString(rdm::UidText(uid)))
                      .arg(kQueuedTries));
        awaited_.erase(uid);
        return;
    }
    // E1.20 gives the delay in tenths of a second; an answer that is not the awaited one (or
    // nothing queued yet) is asked again after a short while.
    const int tenths = type == rdm::kResponseAckTimer ? U16At(d, rdm::kParameterDataOffset) : 1;
    const int delayMs = std::clamp(tenths * 100, 100, 10000);
    QTimer::singleShot(delayMs, &queuedTimers_, [this, uid] {
        if (awaited_.count(uid) == 0)
            return;
        SendWatched(uid, [this](int row) { RdmGetQueuedMessage(row); });
    });
}

bool RdmPage::JoinOverflow(std::uint64_t uid, std::uint8_t responseType, const rdm::RdmResponse& r,
                           std::vector<std::uint8_t>& joined) {
    const auto found = overflow_.find(uid);
    if (responseType != rdm::kResponseAckOverflow) {
        if (found == overflow_.end())
            return false;
        const Overflow parts = found->second;
        overflow_.erase(found);
        if (parts.pid != r.pid || responseType != rdm::kResponseAck)
            return false;
        joined = parts.data;
        joined.insert(joined.end(), r.data.begin(), r.data.end());
        if (rdm::CheckParameterData(r.commandClass, r.pid, joined.size()) ==
            rdm::ResponseFault::None)
            return false;
        host_.Log(QStringLiteral("The joined answer %1 from %2 is malformed: not used")
                      .arg(QString::fromStdString(rdm::PidName(r.pid)),
                           QString::fromStdString(rdm::UidText(uid))));
        return true;
    }
    Overflow& o = overflow_[uid];
    if (o.pid != r.pid)
        o = Overflow{r.pid, {}, 0};
    if (r.commandClass != rdm::kGetCommandResponse || ++o.parts > kMaxParts ||
        o.data.size() + r.data.size() > kMaxJoined) {
        host_.Log(QStringLiteral("ACK_OVERFLOW from %1 for %2 goes on too long: dropped")
                      .arg(QString::fromStdString(rdm::UidText(uid)),
                           QString::fromStdString(rdm::PidName(r.pid))));
        overflow_.erase(uid);
        return true;
    }
    o.data.insert(o.data.end(), r.data.begin(), r.data.end());
    // The rest comes with the same GET again (E1.20). A personality description's answer
    // starts with the personality asked for, which the GET carries.
    const std::uint16_t pid = r.pid;
    std::vector<std::uint8_t> data;
    if (pid == rdm::kPidDmxPersonalityDescription) {
        if (o.data.empty()) { // no personality number to ask with
            overflow_.erase(uid);
            return true;
        }
        data.push_back(o.data.front());
    }
    SendWatched(uid, [this, pid, data](int row) {
        SendCommand(row, rdm::kGetCommand, pid, data,
                    QStringLiteral("Send Command:->GET:E120_") +
                        QString::fromStdString(rdm::PidName(pid)));
    });
    return true;
}
