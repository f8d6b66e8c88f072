#include "rdm/RdmAnswerWatch.h"

#include <algorithm>
#include <utility>

RdmAnswerWatch::RdmAnswerWatch(std::function<void(std::uint64_t)> silent,
                               std::chrono::milliseconds answerTime)
    : silent_(std::move(silent)), answerTime_(answerTime) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Check(); });
}

void RdmAnswerWatch::Sent(std::uint64_t uid, std::uint8_t transaction) {
    // A transaction number comes round again after 256 requests; the older one is stale.
    std::erase_if(pending_, [&](const Pending& p) { return p.transaction == transaction; });
    pending_.push_back({uid, transaction, Clock::now() + answerTime_});
    if (!timer_.isActive())
        timer_.start(static_cast<int>(answerTime_.count()));
}

void RdmAnswerWatch::Answered(std::uint64_t uid, std::uint8_t transaction) {
    std::erase_if(pending_,
                  [&](const Pending& p) { return p.uid == uid && p.transaction == transaction; });
}

void RdmAnswerWatch::Check() {
    const Clock::time_point now = Clock::now();
    while (true) {
        const auto late = std::find_if(pending_.begin(), pending_.end(),
                                       [&](const Pending& p) { return p.deadline <= now; });
        if (late == pending_.end())
            break;
        const std::uint64_t uid = late->uid;
        // One line for the operation: the requests sent with it are dropped as well.
        std::erase_if(pending_, [&](const Pending& p) {
            return p.uid == uid && p.deadline <= now + answerTime_;
        });
        silent_(uid);
    }
    if (pending_.empty())
        return;
    Clock::time_point next = pending_.front().deadline;
    for (const Pending& p : pending_)
        next = std::min(next, p.deadline);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
    timer_.start(static_cast<int>(std::max<std::int64_t>(1, wait.count())));
}
