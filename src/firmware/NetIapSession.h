#pragma once
// The network firmware transfer: start markers, then the 6-byte header and the image of slot 1
// with its CRC in 512-byte blocks, one message per step. Plain C++: the page hands each step
// an Io that sends, shows progress and logs.

#include "firmware/FirmwareImage.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace firmware {

inline constexpr std::size_t kMarkerSize = 25;
inline constexpr std::size_t kIapHeaderSize = 6;
inline constexpr std::size_t kNetBlockSize = 512;
inline constexpr std::uint8_t kNetHeaderMark = 0xA0;
inline constexpr std::uint8_t kSerialHeaderMark = 0x3A;
inline constexpr std::string_view kDefaultIapMarker = "TALVEN-MARK7 LOADER-ON Q3";

// mark, length (most significant byte first), sum of the first five bytes mod 256.
std::array<std::uint8_t, kIapHeaderSize> IapHeader(std::uint8_t mark, std::uint32_t length);

// The bytes of a marker text: UTF-8, cut to at most 25 bytes at a character boundary.
std::string_view MarkerBytes(std::string_view utf8);

class NetIapSession {
public:
    enum State : std::uint8_t {
        StartMarker = 0,
        SendHeader = 1,
        SendBlocks = 2,
        Finish = 3,
        Stopped = 4,
    };

    class Io {
    public:
        virtual ~Io() = default;
        // False when the datagram could not be sent.
        virtual bool Send(bool marker, std::span<const std::uint8_t> payload) = 0;
        virtual void Progress(int percent) = 0;
        virtual void Log(std::string_view line) = 0;
        virtual std::string MarkerText() = 0; // what the marker box holds (UTF-8)
    };

    // Idle until the technician asks for the restart: a marker restarts every node on the
    // subnet into its loader.
    std::uint8_t state = Stopped;
    std::uint32_t markerCount = 0;
    std::uint32_t blockOffset = 0;
    std::int32_t busy = 0;
    std::array<std::uint8_t, kMarkerSize> IapStartMarker = DefaultMarker();

    void Step(FirmwareImage& image, Io& io);

    // SpeedButton17: back to the markers unless a transfer runs.
    void Restart(Io& io);
    // SpeedButton19: the transfer starts at the next step when a file was chosen and holds an
    // image. True when it started.
    bool Start(bool fileChosen, std::int32_t length, Io& io);

    // A text of 25 bytes replaces the marker; a shorter one is followed by a zero byte and
    // the rest of the marker keeps its earlier bytes; an empty one changes nothing.
    void ApplyMarkerText(std::string_view bytes);

    std::uint32_t TransferLength() const { return length_; }

private:
    // A message that did not go out: the node cannot have the whole image, so the transfer
    // ends here, saying so; the progress stays where it stopped.
    void StopAfterFailedSend(Io& io, const std::string& what);
    static std::array<std::uint8_t, kMarkerSize> DefaultMarker();
    std::uint32_t length_ = 0; // L of the header sent, so blocks and progress follow that header
};

} // namespace firmware
