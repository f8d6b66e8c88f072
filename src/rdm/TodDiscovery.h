#pragma once
// Discovery of the responders behind nodes that act on ArtTodControl AtcNone (NOVAGATE nodes)
// and behind standard Art-Net 4 nodes, which answer ArtTodRequest only: after the
// ArtTodControl of "Find", each universe that no ArtTodData answered within a second is asked
// once more with an ArtTodRequest, to the same destination. Plain C++, no Qt.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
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

class TodDiscovery {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kAnswerTime{1000};

    // "Find" sent an ArtTodControl to `host` for each of these port-addresses (at most four;
    // repeats count once). A new start forgets the previous one.
    void Started(std::span<const std::uint16_t> portAddresses, std::string host,
                 Clock::time_point now);
    // An accepted ArtTodData for this port-address arrived.
    void Answered(std::uint16_t portAddress);
    // Once the answer time has passed since the start: the port-addresses asked that no
    // ArtTodData answered, in the order asked. Each is given once; earlier, nothing.
    std::vector<std::uint16_t> Unanswered(Clock::time_point now);
    const std::string& host() const { return host_; }
    // Still within the answer time of a start (Unanswered has not given its list yet).
    bool Waiting() const { return waiting_; }
    Clock::time_point DueAt() const { return startedAt_ + kAnswerTime; }

private:
    struct Asked {
        std::uint16_t portAddress = 0;
        bool answered = false;
    };
    std::array<Asked, 4> asked_{};
    std::size_t count_ = 0;
    bool waiting_ = false;
    Clock::time_point startedAt_{};
    std::string host_;
};

} // namespace rdm
