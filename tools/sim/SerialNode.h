#pragma once
// The simulated node as seen through its serial interface: it answers the network
// configuration request (GET, SET, factory reset) and, once it has seen the loader marker,
// takes a firmware image (header, blocks), unscrambles it and checks its length and CRC.
//
// Written from the wire description alone, independent of the tool's own code, so that a
// fault on one side is not mirrored on the other.
//
// SerialNodeProtocol is the byte stream logic (bytes in, answer bytes out). SerialNodeSim
// puts it on the far end of a pseudo-terminal pair: the tool opens PortPath(). A
// pseudo-terminal carries bytes only, so parity, baud rate and the break's timing are not
// seen here; the 0x80 "break" byte arrives as an ordinary byte and is skipped.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace sim {

struct SerialNodeSettings {
    std::array<std::uint8_t, 4> ip{2, 0, 0, 10};
    std::array<std::uint8_t, 4> mask{255, 0, 0, 0};
    std::array<std::uint8_t, 4> gateway{2, 0, 0, 1};
    std::uint16_t universe = 0;
    std::uint8_t ipMode = 0; // 0 static, 1 DHCP
    std::array<std::uint8_t, 4> version{1, 0, 3, 5};
};

struct SerialLoaderReport {
    int markersSeen = 0;
    int badHeaders = 0; // 0x3A with a wrong sum or an impossible length
    bool headerSeen = false;
    std::uint32_t length = 0;   // from the header, without the CRC
    std::uint32_t received = 0; // image and CRC bytes taken so far
    bool complete = false;      // all blocks in
    bool crcMatches = false;
    std::uint32_t crcSent = 0;
    std::uint32_t crcComputed = 0;
    std::vector<std::uint8_t> image; // unscrambled, once complete
};

class SerialNodeProtocol {
public:
    static constexpr std::uint32_t kMaxImage = 0xA00000 - 4;

    // Takes received bytes; returns what the node sends back (possibly nothing).
    std::vector<std::uint8_t> Feed(std::span<const std::uint8_t> bytes);

    SerialNodeSettings settings;
    SerialNodeSettings factory;
    SerialLoaderReport loader;
    int framesAnswered = 0;
    int framesRejected = 0; // bad checksum, other destination or parameter
    std::function<void(const std::string&)> onEvent;

    // The same unscrambling and CRC the node's loader uses.
    static void Unscramble(std::span<std::uint8_t> bytes);
    static std::uint32_t ImageCrc(std::span<const std::uint8_t> image);

private:
    enum class Mode { Config, Loader, Image };
    // Each returns false when it needs more bytes.
    enum class MarkerAtFront { None, Partial, Whole };
    MarkerAtFront TakeMarker();
    bool ConfigStep(std::vector<std::uint8_t>& out);
    bool LoaderStep();
    bool ImageStep();
    void Answer(std::span<const std::uint8_t> request, std::vector<std::uint8_t>& out);
    void FinishImage();
    void Event(const std::string& text);

    Mode mode_ = Mode::Config;
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> image_;
    std::uint32_t transferTotal_ = 0; // image, CRC and fill of the last block
    std::uint32_t transferTaken_ = 0;
};

class SerialNodeSim {
public:
    SerialNodeSim() = default;
    ~SerialNodeSim() { Stop(); }
    SerialNodeSim(const SerialNodeSim&) = delete;
    SerialNodeSim& operator=(const SerialNodeSim&) = delete;

    // Opens the pseudo-terminal pair and starts answering. False with *error on failure.
    bool Start(std::string* error = nullptr);
    void Stop();
    const std::string& PortPath() const { return path_; }

    // Copies taken under the node's lock.
    SerialNodeSettings Settings() const;
    void SetSettings(const SerialNodeSettings& settings);
    SerialLoaderReport Loader() const;
    int FramesAnswered() const;
    // Settings, frame counters and the last image, in one line.
    std::string StatusLine() const;
    // Called on the node's thread.
    void SetEventHandler(std::function<void(const std::string&)> handler);

private:
    void Run();

    mutable std::mutex mutex_;
    SerialNodeProtocol protocol_;
    int master_ = -1;
    int slave_ = -1; // kept open so the pair stays up while the tool has the port closed
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace sim
