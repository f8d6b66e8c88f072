/*
 * Simulates the node's serial side as a byte-stream state machine driven from a pseudo-terminal
 * thread. Feed appends bytes to an input buffer and runs the step for the current mode until a
 * step needs more bytes. In Config, checksummed configuration frames are parsed and answered, and
 * the marker switches to Loader. Loader skips repeated markers until a valid six-byte header,
 * which starts Image. Image collects the image, its CRC and the block fill, and then FinishImage
 * unscrambles the image, checks the CRC and returns to Config. SerialNodeSim's thread reads the
 * master side, feeds the protocol under its mutex and writes the answer back, and each accessor
 * copies state under that same mutex.
 */
#include "sim/SerialNode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// Matched byte for byte against the input, without its terminating NUL.
constexpr char kMarker[] = "TALVEN-MARK7 RUNNER-ON Q3";
constexpr std::size_t kMarkerSize = sizeof(kMarker) - 1;
constexpr std::uint8_t kHeaderMark = 0x3A;
// A header is the mark byte, a four-byte big-endian image length and a one-byte sum of the first
// five bytes.
constexpr std::size_t kHeaderSize = 6;
// The transfer of image plus CRC is padded up to a whole number of these blocks.
constexpr std::uint32_t kBlock = 256;

// The configuration frame as the node reads it.
constexpr std::uint8_t kStart = 0xCC;
constexpr std::uint8_t kSubStart = 0x01;
// Offsets here count from the start code at index 0. The frame is 24 header bytes, 20 parameter
// bytes and a two-byte checksum, 46 in all.
constexpr std::size_t kPdOffset = 24;
constexpr std::size_t kPdSize = 20;
constexpr std::size_t kFrameBytes = kPdOffset + kPdSize + 2;
// A frame must carry this at bytes 3..8 to be answered, and replies carry it as their source.
constexpr std::array<std::uint8_t, 6> kNodeUid{0x66, 0x66, 0x00, 0x00, 0x00, 0x01};

// The sum of all bytes, truncated to 16 bits, so it wraps modulo 65536.
std::uint16_t Sum16(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    return static_cast<std::uint16_t>(sum);
}

std::string Dotted(const std::array<std::uint8_t, 4>& a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]);
}

} // namespace

// XORs each byte with a key that depends only on the byte's position, so applying it twice
// restores the input. The first byte uses 0xB3, and the next key is (179*179 + 89) & 0xFF = 0x82.
void SerialNodeProtocol::Unscramble(std::span<std::uint8_t> bytes) {
    unsigned key = 0xB3;
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(b ^ key);
        key = (key * key + key / 2) & 0xFF;
    }
}

// MSB-first CRC with polynomial 0x04C11DB7, an all-ones start and no final XOR, taken over
// little-endian 32-bit words. Trailing bytes past a multiple of four are not included. The header
// check keeps lengths a multiple of four. An empty image gives 0xFFFFFFFF.
std::uint32_t SerialNodeProtocol::ImageCrc(std::span<const std::uint8_t> image) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t at = 0; at + 4 <= image.size(); at += 4) {
        std::uint32_t word = static_cast<std::uint32_t>(image[at]) |
                             static_cast<std::uint32_t>(image[at + 1]) << 8 |
                             static_cast<std::uint32_t>(image[at + 2]) << 16 |
                             static_cast<std::uint32_t>(image[at + 3]) << 24;
        for (int bit = 0; bit < 32; ++bit) {
            const bool top = ((crc ^ word) & 0x80000000u) != 0;
            crc = top ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            word <<= 1;
        }
    }
    return crc;
}

void SerialNodeProtocol::Event(const std::string& text) {
    // onEvent may be empty, and then events are dropped.
    if (onEvent)
        onEvent(text);
}

// Bytes a step leaves unconsumed stay in in_ for the next call. Because the mode can change
// partway through a chunk, the rest of the chunk goes to the new mode in the same call. Answers to
// every frame completed in this chunk are concatenated.
std::vector<std::uint8_t> SerialNodeProtocol::Feed(std::span<const std::uint8_t> bytes) {
    in_.insert(in_.end(), bytes.begin(), bytes.end());
    std::vector<std::uint8_t> out;
    for (;;) {
        bool progressed = false;
        switch (mode_) {
        case Mode::Config:
            progressed = ConfigStep(out);
            break;
        case Mode::Loader:
            progressed = LoaderStep();
            break;
        case Mode::Image:
            progressed = ImageStep();
            break;
        }
        if (!progressed || in_.empty())
            break;
    }
    return out;
}

// A whole loader marker at the front of the input is consumed and counted; the start of one
// waits for more bytes.
SerialNodeProtocol::MarkerAtFront SerialNodeProtocol::TakeMarker() {
    // Any other first byte means ordinary data. A buffer that matches the marker so far but is
    // shorter than it, such as only its first five bytes, is Partial, and nothing is consumed.
    if (in_.empty() || in_[0] != static_cast<std::uint8_t>(kMarker[0]))
        return MarkerAtFront::None;
    const std::size_t n = std::min(in_.size(), kMarkerSize);
    if (std::memcmp(in_.data(), kMarker, n) != 0)
        return MarkerAtFront::None;
    if (n < kMarkerSize)
        return MarkerAtFront::Partial;
    in_.erase(in_.begin(), in_.begin() + kMarkerSize);
    ++loader.markersSeen;
    return MarkerAtFront::Whole;
}

// Looks for a configuration frame or the loader marker at the front of the input.
bool SerialNodeProtocol::ConfigStep(std::vector<std::uint8_t>& out) {
    if (in_.empty())
        return false;
    // The marker is checked before the start code, so it is recognised even though config traffic
    // is waiting.
    switch (TakeMarker()) {
    case MarkerAtFront::Partial:
        return false;
    case MarkerAtFront::Whole:
        mode_ = Mode::Loader;
        Event("loader: marker seen, waiting for the image header");
        return true;
    case MarkerAtFront::None:
        break;
    }
    // Bytes are discarded one at a time until a start code leads the buffer.
    if (in_[0] != kStart) {
        in_.erase(in_.begin()); // the break byte, noise
        return true;
    }
    // The length byte at index 2 is needed before the frame size is known.
    if (in_.size() < 3)
        return false;
    // The message length plus two checksum bytes. For example, a length byte of 44 gives 46, which
    // is exactly kFrameBytes. Anything shorter, or a wrong sub-start, drops only the leading byte
    // to resynchronise.
    const std::size_t total = std::size_t{in_[2]} + 2;
    if (in_[1] != kSubStart || total < kFrameBytes) {
        in_.erase(in_.begin());
        ++framesRejected;
        return true;
    }
    if (in_.size() < total)
        return false;
    const std::span<const std::uint8_t> frame(in_.data(), total);
    // The checksum is big-endian, over every byte before it, start code included.
    const std::uint16_t sum = Sum16(frame.first(total - 2));
    const bool checksumOk = frame[total - 2] == (sum >> 8) && frame[total - 1] == (sum & 0xFF);
    const bool forUs = std::equal(kNodeUid.begin(), kNodeUid.end(), frame.begin() + 3);
    // Bytes 21..22 must hold this parameter's fixed pair and byte 23 a data length of 20. Byte 20
    // must be GET (0x20) or SET (0x30).
    const bool ourParameter = frame[21] == 0x86 && frame[22] == 0x85 && frame[23] == kPdSize;
    const bool command = frame[20] == 0x20 || frame[20] == 0x30;
    // A bad checksum drops one byte, while a valid frame that is not for this node is dropped
    // whole below.
    if (!checksumOk) {
        // Perhaps a start code inside noise: look again one byte on.
        ++framesRejected;
        in_.erase(in_.begin());
        return true;
    }
    if (forUs && ourParameter && command)
        Answer(frame, out);
    else
        ++framesRejected;
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(total));
    return true;
}

void SerialNodeProtocol::Answer(std::span<const std::uint8_t> request,
                                std::vector<std::uint8_t>& out) {
    const std::span<const std::uint8_t> pd = request.subspan(kPdOffset, kPdSize);
    // A SET whose data byte 15 is 0xFF restores the factory settings but keeps the current
    // version.
    const bool set = request[20] == 0x30;
    if (set && pd[15] == 0xFF) {
        settings = SerialNodeSettings{factory.ip,       factory.mask,   factory.gateway,
                                      factory.universe, factory.ipMode, settings.version};
        Event("config: factory reset");
    } else if (set) {
        std::copy_n(pd.begin(), 4, settings.ip.begin());
        std::copy_n(pd.begin() + 4, 4, settings.mask.begin());
        std::copy_n(pd.begin() + 8, 4, settings.gateway.begin());
        // The universe is big-endian and masked to 15 bits, so 0x80 0x01 gives 1. Any ipMode byte
        // other than 1 means static.
        settings.universe = static_cast<std::uint16_t>(((pd[12] << 8) | pd[13]) & 0x7FFF);
        settings.ipMode = pd[14] == 1 ? 1 : 0;
        Event("config: set " + Dotted(settings.ip) + " mask " + Dotted(settings.mask) +
              " gateway " + Dotted(settings.gateway) + " universe " +
              std::to_string(settings.universe) + (settings.ipMode ? " DHCP" : " static"));
    } else {
        Event("config: get");
    }

    // The reply always carries the settings as they are after any change, for GET and SET alike.
    std::array<std::uint8_t, kFrameBytes> reply{};
    reply[0] = kStart;
    reply[1] = kSubStart;
    // Message length 44, so the frame with its checksum is 46 bytes.
    reply[2] = static_cast<std::uint8_t>(kPdOffset + kPdSize);
    // The request's source UID at 9..14 becomes the destination.
    std::copy_n(request.begin() + 9, 6, reply.begin() + 3); // back to the sender
    std::copy(kNodeUid.begin(), kNodeUid.end(), reply.begin() + 9);
    reply[15] = request[15]; // same transaction
    reply[16] = 0x00;        // ACK
    reply[17] = 0;
    reply[18] = request[18];
    reply[19] = request[19];
    // The response class is the request class plus one: 0x20 gives 0x21 and 0x30 gives 0x31.
    reply[20] = static_cast<std::uint8_t>(request[20] + 1);
    reply[21] = 0x86;
    reply[22] = 0x85;
    reply[23] = kPdSize;
    std::uint8_t* pdOut = reply.data() + kPdOffset;
    std::copy(settings.ip.begin(), settings.ip.end(), pdOut);
    std::copy(settings.mask.begin(), settings.mask.end(), pdOut + 4);
    std::copy(settings.gateway.begin(), settings.gateway.end(), pdOut + 8);
    pdOut[12] = static_cast<std::uint8_t>(settings.universe >> 8);
    pdOut[13] = static_cast<std::uint8_t>(settings.universe);
    pdOut[14] = settings.ipMode;
    pdOut[15] = 0;
    std::copy(settings.version.begin(), settings.version.end(), pdOut + 16);
    // The checksum covers the first 44 bytes and is written high byte first.
    const std::uint16_t sum = Sum16(std::span<const std::uint8_t>(reply).first(kFrameBytes - 2));
    reply[kFrameBytes - 2] = static_cast<std::uint8_t>(sum >> 8);
    reply[kFrameBytes - 1] = static_cast<std::uint8_t>(sum);

    // This zero byte precedes every answer.
    out.push_back(0x00); // the line turns round: the break reads as one zero byte
    out.insert(out.end(), reply.begin(), reply.end());
    ++framesAnswered;
}

// In the loader: repeated markers until the header.
bool SerialNodeProtocol::LoaderStep() {
    // Further whole markers are consumed and counted without leaving the loader.
    if (in_.empty())
        return false;
    switch (TakeMarker()) {
    case MarkerAtFront::Partial:
        return false;
    case MarkerAtFront::Whole:
        return true;
    case MarkerAtFront::None:
        break;
    }
    // Bytes other than the header mark are skipped one at a time.
    if (in_[0] != kHeaderMark) {
        in_.erase(in_.begin());
        return true;
    }
    if (in_.size() < kHeaderSize)
        return false;
    // For example, 0x3A 00 00 01 00 declares 256 bytes, and its sum byte must be 0x3B.
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < kHeaderSize - 1; ++i)
        sum = static_cast<std::uint8_t>(sum + in_[i]);
    const std::uint32_t length = static_cast<std::uint32_t>(in_[1]) << 24 |
                                 static_cast<std::uint32_t>(in_[2]) << 16 |
                                 static_cast<std::uint32_t>(in_[3]) << 8 | in_[4];
    // The length must be a multiple of four for ImageCrc's words. On rejection only the mark byte
    // is dropped, so a real header later in the buffer can still be found.
    if (sum != in_[5] || length > kMaxImage || length % 4 != 0) {
        ++loader.badHeaders;
        Event("loader: bad header");
        in_.erase(in_.begin());
        return true;
    }
    in_.erase(in_.begin(), in_.begin() + kHeaderSize);
    loader.headerSeen = true;
    loader.length = length;
    loader.received = 0;
    loader.complete = false;
    loader.crcMatches = false;
    image_.clear();
    image_.reserve(length + 4);
    // Image plus CRC rounded up to 256: length 256 needs 260 bytes and so a 512-byte transfer, and
    // length 0 needs 256.
    transferTotal_ = (length + 4 + kBlock - 1) / kBlock * kBlock;
    transferTaken_ = 0;
    mode_ = Mode::Image;
    Event("loader: header, image of " + std::to_string(length) + " bytes");
    return true;
}

// The blocks: image and CRC, then the fill of the last block.
bool SerialNodeProtocol::ImageStep() {
    if (in_.empty())
        return false;
    // Takes no more than the rest of the transfer, so bytes after it stay for Config mode.
    const std::uint32_t want = transferTotal_ - transferTaken_;
    const auto take = static_cast<std::uint32_t>(std::min<std::size_t>(want, in_.size()));
    const std::uint32_t imageWanted = loader.length + 4 - static_cast<std::uint32_t>(image_.size());
    // Only image and CRC bytes are kept. Fill bytes are consumed and discarded, such as the last
    // 252 of a 512-byte transfer for a 256-byte image.
    const std::uint32_t toImage = std::min(take, imageWanted);
    image_.insert(image_.end(), in_.begin(), in_.begin() + toImage);
    in_.erase(in_.begin(), in_.begin() + take);
    transferTaken_ += take;
    loader.received = static_cast<std::uint32_t>(image_.size());
    if (transferTaken_ == transferTotal_)
        FinishImage();
    return true;
}

void SerialNodeProtocol::FinishImage() {
    const std::uint32_t length = loader.length;
    // image_ holds exactly length + 4 bytes here. The CRC is the last four, little-endian and not
    // scrambled.
    loader.crcSent = static_cast<std::uint32_t>(image_[length]) |
                     static_cast<std::uint32_t>(image_[length + 1]) << 8 |
                     static_cast<std::uint32_t>(image_[length + 2]) << 16 |
                     static_cast<std::uint32_t>(image_[length + 3]) << 24;
    image_.resize(length);
    Unscramble(image_);
    // The CRC is computed over the unscrambled image.
    loader.crcComputed = ImageCrc(image_);
    loader.crcMatches = loader.crcComputed == loader.crcSent;
    loader.complete = true;
    // The image moves into the report, and image_ is reset so the next header starts from empty.
    loader.image = std::move(image_);
    image_ = {};
    // Another image needs a fresh marker.
    mode_ = Mode::Config; // the node restarts into its firmware
    Event(std::string("loader: image complete, CRC ") + (loader.crcMatches ? "OK" : "MISMATCH"));
}

// --- the pseudo-terminal ------------------------------------------------------------------

bool SerialNodeSim::Start(std::string* error) {
    // Stops any running thread and closes the old pair first, so Start can be called again.
    Stop();
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        if (error)
            *error = std::string("openpty: ") + std::strerror(errno);
        master_ = slave_ = -1;
        return false;
    }
    // Raw mode on the slave lets the line discipline pass every byte unchanged, with no echo or
    // translation.
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The slave's name, which the tool opens.
    path_ = name;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SerialNodeSim::Stop() {
    // The thread notices stop_ within one 20 ms poll timeout. It is joined before the descriptors
    // are closed so it never uses a closed one.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

void SerialNodeSim::Run() {
    std::array<std::uint8_t, 4096> buffer{};
    while (!stop_) {
        pollfd fd{master_, POLLIN, 0};
        // The 20 ms timeout bounds how long a Stop waits.
        const int ready = ::poll(&fd, 1, 20);
        if (ready <= 0 || (fd.revents & POLLIN) == 0)
            continue;
        const ssize_t n = ::read(master_, buffer.data(), buffer.size());
        if (n <= 0)
            continue;
        std::vector<std::uint8_t> answer;
        {
            std::lock_guard lock(mutex_);
            // The protocol runs under the mutex, while the reply is written outside it so
            // accessors are not held up by writes.
            answer = protocol_.Feed({buffer.data(), static_cast<std::size_t>(n)});
        }
        std::size_t sent = 0;
        // The master is nonblocking, so EAGAIN and EINTR retry. Other errors, or a Stop, abandon
        // the rest of the answer.
        while (sent < answer.size() && !stop_) {
            const ssize_t w = ::write(master_, answer.data() + sent, answer.size() - sent);
            if (w > 0)
                sent += static_cast<std::size_t>(w);
            else if (w < 0 && errno != EAGAIN && errno != EINTR)
                break;
        }
    }
}

SerialNodeSettings SerialNodeSim::Settings() const {
    std::lock_guard lock(mutex_);
    return protocol_.settings;
}

void SerialNodeSim::SetSettings(const SerialNodeSettings& settings) {
    std::lock_guard lock(mutex_);
    protocol_.settings = settings;
}

SerialLoaderReport SerialNodeSim::Loader() const {
    std::lock_guard lock(mutex_);
    return protocol_.loader;
}

int SerialNodeSim::FramesAnswered() const {
    std::lock_guard lock(mutex_);
    return protocol_.framesAnswered;
}

std::string SerialNodeSim::StatusLine() const {
    std::lock_guard lock(mutex_);
    const SerialNodeSettings& s = protocol_.settings;
    const SerialLoaderReport& l = protocol_.loader;
    std::string line = "serial node " + path_ + ": " + Dotted(s.ip) + " mask " + Dotted(s.mask) +
                       " gateway " + Dotted(s.gateway) + " universe " + std::to_string(s.universe) +
                       (s.ipMode ? " DHCP" : " static") + ", frames answered " +
                       std::to_string(protocol_.framesAnswered) + " rejected " +
                       std::to_string(protocol_.framesRejected);
    if (l.complete)
        line += ", last image " + std::to_string(l.length) + " bytes, CRC " +
                (l.crcMatches ? "OK" : "MISMATCH");
    else if (l.headerSeen)
        line += ", image " + std::to_string(l.received) + " of " + std::to_string(l.length + 4) +
                " bytes";
    return line;
}

void SerialNodeSim::SetEventHandler(std::function<void(const std::string&)> handler) {
    // The handler runs inside Feed with mutex_ held, so it must not call this object's locking
    // accessors, because std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    protocol_.onEvent = std::move(handler);
}

} // namespace sim
