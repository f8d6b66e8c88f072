#pragma once
// Discovery of the responders behind NOVAGATE nodes, which answer ArtTodControl AtcNone at
// once, and behind standard Art-Net 4 nodes, which discover after AtcFlush and answer
// ArtTodRequest. Plain C++, no Qt.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace rdm {

// ArtTodRequest: header, 9 bytes filler and spare, Net, Command, AdCount, Address[32].
inline constexpr std::uint16_t kOpTodRequest = 0x8000;
inline constexpr std::size_t kTodRequestLength = 56;
inline constexpr std::size_t kTodRequestNetOffset = 21;
inline constexpr std::size_t kTodRequestCommandOffset = 22;
inline constexpr std::size_t kTodRequestAdCountOffset = 23;
inline constexpr std::size_t kTodRequestAddressOffset = 24;
inline constexpr std::uint8_t kTodFull = 0x00;

// Clears the first 56 bytes and writes an ArtTodRequest (TodFull) for one 15-bit port-address;
// returns 56. The buffer must hold 56 bytes.
std::size_t BuildTodRequest(std::span<std::uint8_t> buffer, std::uint16_t portAddress);

// The rounds of "Find" for up to four universes. It sends ArtTodControl (AtcNone, which
// NOVAGATE nodes answer at once, and AtcFlush, which makes standard nodes discover again),
// then gives the nodes kDiscoveryTime: RDM discovery takes seconds. Each universe with no
// usable table by then is asked with ArtTodRequest; one that answers with a TodNak or an
// empty table, or not at all, is asked once more after kAnswerTime.
class TodDiscovery {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kDiscoveryTime{3000};
    static constexpr std::chrono::milliseconds kAnswerTime{1000};

    // A new start forgets the previous one. Repeats count once, at most four.
    void Started(std::span<const std::uint16_t> portAddresses, Clock::time_point now);
    // An accepted ArtTodData for this port-address: `usable` when it is no TodNak and lists
    // at least one responder.
    void Answered(std::uint16_t portAddress, bool usable);
    // The port-addresses to ask with ArtTodRequest now: at the end of the discovery time
    // those without a usable table, at the end of the answer time those still without one
    // (once). Empty before a round ends.
    std::vector<std::uint16_t> Due(Clock::time_point now);
    bool Waiting() const { return phase_ != Phase::Idle; }
    bool Discovering() const { return phase_ == Phase::Discovering; }
    bool Retrying() const { return phase_ == Phase::Retried; }
    Clock::time_point DueAt() const { return dueAt_; }
    // Once the last round has ended: the port-addresses that never gave a usable table.
    std::vector<std::uint16_t> TakeMissing() { return std::exchange(missing_, {}); }

private:
    enum class Phase { Idle, Discovering, Requested, Retried };
    struct Asked {
        std::uint16_t portAddress = 0;
        bool usable = false;
    };
    std::vector<std::uint16_t> WithoutTable() const;
    std::array<Asked, 4> asked_{};
    std::size_t count_ = 0;
    Phase phase_ = Phase::Idle;
    Clock::time_point dueAt_{};
    std::vector<std::uint16_t> missing_;
};

} // namespace rdm
