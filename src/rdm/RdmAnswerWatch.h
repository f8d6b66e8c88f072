#pragma once
// Remembers the RDM requests a technician's operation sent and reports a responder that
// answered none of them within the answer time, once per operation.

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

class RdmAnswerWatch {
public:
    using Clock = std::chrono::steady_clock;

    // `silent` is told the UID of a responder that let a request go unanswered.
    RdmAnswerWatch(std::function<void(std::uint64_t uid)> silent,
                   std::chrono::milliseconds answerTime = std::chrono::milliseconds(1000));

    void Sent(std::uint64_t uid, std::uint8_t transaction);
    // Any answer (ACK, NACK, ACK_TIMER) with the request's transaction number.
    void Answered(std::uint64_t uid, std::uint8_t transaction);

private:
    struct Pending {
        std::uint64_t uid;
        std::uint8_t transaction;
        Clock::time_point deadline;
    };
    void Check();

    std::function<void(std::uint64_t)> silent_;
    std::chrono::milliseconds answerTime_;
    std::vector<Pending> pending_;
    QTimer timer_;
};
