#include "firmware/NetIapSession.h"

#include <algorithm>

namespace firmware {

static_assert(kSlotSize % kNetBlockSize == 0, "a block must never reach past the slot");

std::array<std::uint8_t, kIapHeaderSize> IapHeader(std::uint8_t mark, std::uint32_t length) {
    std::array<std::uint8_t, kIapHeaderSize> h{mark,
                                               static_cast<std::uint8_t>(length >> 24),
                                               static_cast<std::uint8_t>(length >> 16),
                                               static_cast<std::uint8_t>(length >> 8),
                                               static_cast<std::uint8_t>(length),
                                               0};
    unsigned sum = 0;
    for (std::size_t i = 0; i < 5; ++i)
        sum += h[i];
    h[5] = static_cast<std::uint8_t>(sum);
    return h;
}

std::string_view MarkerBytes(std::string_view utf8) {
    std::size_t n = std::min(utf8.size(), kMarkerSize);
    // Never end inside a character: back up over continuation bytes.
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    return utf8.substr(0, n);
}

std::array<std::uint8_t, kMarkerSize> NetIapSession::DefaultMarker() {
    std::array<std::uint8_t, kMarkerSize> m{};
    std::copy(kDefaultIapMarker.begin(), kDefaultIapMarker.end(), m.begin());
    return m;
}

void NetIapSession::ApplyMarkerText(std::string_view bytes) {
    if (bytes.empty())
        return;
    const std::size_t n = std::min(bytes.size(), kMarkerSize);
    std::copy_n(bytes.begin(), n, IapStartMarker.begin());
    if (n < kMarkerSize)
        IapStartMarker[n] = 0;
}

void NetIapSession::Restart(Io& io) {
    if (busy)
        return;
    state = StartMarker;
    io.Log("复位灯具");
    markerCount = 0;
}

bool NetIapSession::Start(bool fileChosen, std::int32_t length, Io& io) {
    if (busy)
        return false;
    if (!fileChosen) {
        io.Log("请您先打开文件");
        return false;
    }
    if (length <= 0) {
        io.Log(kFailToOpen);
        return false;
    }
    io.Log("connecting...");
    busy = 1;
    state = SendHeader;
    return true;
}

void NetIapSession::StopAfterFailedSend(Io& io, const std::string& what) {
    busy = 0;
    state = Stopped;
    blockOffset = 0;
    io.Log("IAP update stopped: " + what +
           " could not be sent, so the node has not got the whole image; start it again");
}

void NetIapSession::Step(FirmwareImage& image, Io& io) {
    FirmwareImage::Slot& slot = image[kNetworkSlot];
    switch (state) {
    case StartMarker: {
        ApplyMarkerText(MarkerBytes(io.MarkerText()));
        if (!io.Send(true, IapStartMarker)) {
            state = Stopped;
            io.Log("IAP restart stopped: the start marker could not be sent");
            break;
        }
        if (markerCount++ > 20)
            state = Stopped; // 22 markers in all
        break;
    }
    case SendHeader:
        length_ = static_cast<std::uint32_t>(std::clamp(slot.length, 0, kMaxImageLength) & ~3);
        if (length_ == 0) { // never an empty image: the node would take it as its firmware
            busy = 0;
            state = Stopped;
            io.Log(kFailToOpen);
            break;
        }
        ImageCrc32(image, kNetworkSlot);
        if (!io.Send(false, IapHeader(kNetHeaderMark, length_))) {
            StopAfterFailedSend(io, "the header");
            break;
        }
        blockOffset = 0;
        state = SendBlocks;
        break;
    case SendBlocks:
        if (blockOffset < length_ + kCrcSize) {
            // The slot size is a multiple of 512, so a block never reaches past the slot.
            if (!io.Send(false, slot.data.subspan(blockOffset, kNetBlockSize))) {
                const std::uint32_t blocks =
                    (length_ + kCrcSize + kNetBlockSize - 1) / kNetBlockSize;
                StopAfterFailedSend(io, "block " + std::to_string(blockOffset / kNetBlockSize + 1) +
                                            " of " + std::to_string(blocks));
                break;
            }
            blockOffset += kNetBlockSize;
            const std::uint64_t percent =
                length_ == 0 ? 100 : std::uint64_t{blockOffset} * 100 / length_;
            io.Progress(static_cast<int>(std::min<std::uint64_t>(percent, 100)));
        } else {
            blockOffset = 0;
            state = Finish;
        }
        break;
    case Finish:
        busy = 0;
        io.Log("IAP在线升级下载完成");
        state = Stopped;
        break;
    default:
        break;
    }
}

} // namespace firmware
