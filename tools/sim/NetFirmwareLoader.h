#pragma once
// The node's network firmware loader: the start marker (OpIapStart) puts the node into its
// loader; then OpIapData carries a 6-byte header (0xA0, length L big-endian, sum of the first
// five bytes) and 512-byte blocks holding the image, its CRC (least significant byte first)
// and fill. The loader reassembles L + 4 bytes, checks them and reports success or the first
// fault, in its status and as a line of the simulator's output.

#include "sim/NodeSimulator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct NetLoaderState {
    enum class Status { Idle, Armed, Receiving, Complete, Fault };

    // The marker this node answers to (its loader's own text, 25 bytes).
    std::string expectedMarker = "TALVEN-MARK7 LOADER-ON Q3";
    std::uint32_t maxLength = 10485756;

    Status status = Status::Idle;
    std::uint64_t markers = 0;      // accepted start markers
    std::uint64_t otherMarkers = 0; // markers of other texts (ignored)
    std::uint32_t length = 0;       // L from the header
    std::uint64_t blocks = 0;
    std::uint16_t universe = 0;     // port-address of the last firmware datagram
    std::vector<std::uint8_t> data; // L + 4 bytes once complete (the fill is dropped)
    std::uint32_t crcReceived = 0;
    std::uint32_t crcComputed = 0;
    std::string fault; // the first fault, empty otherwise

    // The image without its CRC, once complete.
    std::vector<std::uint8_t> Image() const;
};

void InstallNetFirmwareLoader(NodeSimulator& simulator);

// The image CRC from its definition: CRC-32/0x04C11DB7, MSB first, start 0xFFFFFFFF, no
// reflection, no final XOR, fed bit by bit with little-endian 32-bit words.
std::uint32_t ImageCrc(const std::vector<std::uint8_t>& bytes, std::size_t length);

const char* StatusName(NetLoaderState::Status status);

} // namespace sim
