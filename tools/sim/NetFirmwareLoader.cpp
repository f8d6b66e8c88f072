#include "sim/NetFirmwareLoader.h"

#include "sim/SimWire.h"

#include <QString>

#include <algorithm>

namespace sim {

namespace {

constexpr std::size_t kDataOffset = 18;
constexpr std::size_t kHeaderLength = 6;
constexpr std::size_t kBlockLength = 512;
constexpr std::uint8_t kHeaderMark = 0xA0;

QString Hex8(std::uint32_t value) {
    return QStringLiteral("0x") +
           QString::number(value, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

QString NodeName(const SimNode& node) {
    return QStringLiteral("node %1").arg(node.state().index + 1);
}

// The payload that the datagram's Length field announces; empty when the datagram is shorter.
bool Payload(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t>& payload) {
    const std::size_t length = wire::BigEndian16At(bytes, 16);
    if (bytes.size() < kDataOffset + length)
        return false;
    payload = bytes.subspan(kDataOffset, length);
    return true;
}

void Fail(SimNode& node, NetLoaderState& loader, const std::string& fault) {
    loader.status = NetLoaderState::Status::Fault;
    loader.fault = fault;
    node.simulator().Log(NodeName(node) + QStringLiteral(" IAP fault: ") +
                         QString::fromStdString(fault));
}

void OnStart(SimNode& node, const SimNode::Datagram& d) {
    auto& loader = node.Extension<NetLoaderState>();
    std::span<const std::uint8_t> payload;
    const bool whole = Payload(d.bytes, payload);
    const std::string text(payload.begin(), payload.end());
    if (!whole || text != loader.expectedMarker) {
        ++loader.otherMarkers;
        return;
    }
    ++loader.markers;
    if (loader.status == NetLoaderState::Status::Armed)
        return;
    // A marker restarts the node into its loader, whatever it was doing.
    loader.status = NetLoaderState::Status::Armed;
    loader.length = 0;
    loader.blocks = 0;
    loader.data.clear();
    loader.fault.clear();
    loader.crcReceived = loader.crcComputed = 0;
    node.simulator().Log(NodeName(node) + QStringLiteral(" IAP: loader waiting"));
}

void OnHeader(SimNode& node, NetLoaderState& loader, std::span<const std::uint8_t> p) {
    if (p.size() != kHeaderLength)
        return Fail(node, loader, "header of " + std::to_string(p.size()) + " bytes");
    if (p[0] != kHeaderMark)
        return Fail(node, loader, "header mark " + std::to_string(p[0]));
    unsigned sum = 0;
    for (std::size_t i = 0; i < 5; ++i)
        sum += p[i];
    if ((sum & 0xFF) != p[5])
        return Fail(node, loader,
                    "header sum " + std::to_string(p[5]) + ", expected " +
                        std::to_string(sum & 0xFF));
    const std::uint32_t length =
        std::uint32_t{p[1]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 8 | p[4];
    if (length % 4 != 0 || length > loader.maxLength)
        return Fail(node, loader, "image length " + std::to_string(length));
    loader.length = length;
    loader.data.clear();
    loader.data.reserve(std::size_t{length} + 4);
    loader.status = NetLoaderState::Status::Receiving;
    node.simulator().Log(NodeName(node) +
                         QStringLiteral(" IAP: header, image of %1 bytes").arg(length));
}

void OnBlock(SimNode& node, NetLoaderState& loader, std::span<const std::uint8_t> p) {
    if (p.size() != kBlockLength)
        return Fail(node, loader, "block of " + std::to_string(p.size()) + " bytes");
    const std::size_t total = std::size_t{loader.length} + 4;
    ++loader.blocks;
    const std::size_t take = std::min(kBlockLength, total - loader.data.size());
    loader.data.insert(loader.data.end(), p.begin(), p.begin() + take);
    if (loader.data.size() < total)
        return;
    const std::size_t l = loader.length;
    loader.crcReceived = std::uint32_t{loader.data[l]} | std::uint32_t{loader.data[l + 1]} << 8 |
                         std::uint32_t{loader.data[l + 2]} << 16 |
                         std::uint32_t{loader.data[l + 3]} << 24;
    loader.crcComputed = ImageCrc(loader.data, l);
    if (loader.crcReceived != loader.crcComputed)
        return Fail(node, loader,
                    (QStringLiteral("CRC ") + Hex8(loader.crcReceived) +
                     QStringLiteral(", image gives ") + Hex8(loader.crcComputed))
                        .toStdString());
    loader.status = NetLoaderState::Status::Complete;
    node.simulator().Log(NodeName(node) +
                         QStringLiteral(" IAP: image complete, %1 bytes in %2 blocks, CRC %3 "
                                        "correct")
                             .arg(loader.length)
                             .arg(loader.blocks)
                             .arg(Hex8(loader.crcComputed)));
}

void OnData(SimNode& node, const SimNode::Datagram& d) {
    auto& loader = node.Extension<NetLoaderState>();
    loader.universe =
        static_cast<std::uint16_t>((wire::At(d.bytes, 15) & 0x7F) << 8 | wire::At(d.bytes, 14));
    std::span<const std::uint8_t> payload;
    const bool whole = Payload(d.bytes, payload);
    switch (loader.status) {
    case NetLoaderState::Status::Idle:
        return Fail(node, loader, "data before the start marker");
    case NetLoaderState::Status::Armed:
        if (!whole)
            return Fail(node, loader, "header datagram shorter than its Length");
        return OnHeader(node, loader, payload);
    case NetLoaderState::Status::Receiving:
        if (!whole)
            return Fail(node, loader, "block datagram shorter than its Length");
        return OnBlock(node, loader, payload);
    case NetLoaderState::Status::Complete:
    case NetLoaderState::Status::Fault:
        return; // the node has finished; only a new marker wakes the loader
    }
}

} // namespace

std::vector<std::uint8_t> NetLoaderState::Image() const {
    if (status != Status::Complete)
        return {};
    return {data.begin(), data.begin() + length};
}

std::uint32_t ImageCrc(const std::vector<std::uint8_t>& bytes, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i + 4 <= std::min(length, bytes.size()); i += 4) {
        std::uint32_t word = std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 |
                             std::uint32_t{bytes[i + 2]} << 16 | std::uint32_t{bytes[i + 3]} << 24;
        for (int bit = 0; bit < 32; ++bit) {
            const bool top = ((crc ^ word) & 0x80000000u) != 0;
            crc <<= 1;
            if (top)
                crc ^= 0x04C11DB7u;
            word <<= 1;
        }
    }
    return crc;
}

const char* StatusName(NetLoaderState::Status status) {
    switch (status) {
    case NetLoaderState::Status::Idle:
        return "idle";
    case NetLoaderState::Status::Armed:
        return "waiting";
    case NetLoaderState::Status::Receiving:
        return "receiving";
    case NetLoaderState::Status::Complete:
        return "complete";
    case NetLoaderState::Status::Fault:
        return "fault";
    }
    return "?";
}

void InstallNetFirmwareLoader(NodeSimulator& simulator) {
    simulator.AddNodeSetup([](SimNode& node) {
        node.OnOpcode(wire::kOpIapStart, OnStart);
        node.OnOpcode(wire::kOpIapData, OnData);
    });
}

} // namespace sim
