#include "sim/DmxSourcePlayer.h"

#include "sim/DmxSource.h"
#include "sim/NodeSimulator.h"

#include <QStringList>

#include <array>

namespace sim {

namespace {
constexpr std::int64_t kSecondNs = 1'000'000'000;
constexpr int kMaxRate = 1000;
constexpr int kPlayPeriodMs = 2; // packets are sent when due, to within this
} // namespace

std::optional<DmxSourceOption> ParseDmxSourceOption(const QString& text, QString* error) {
    const QStringList parts = text.split(QLatin1Char(':'));
    const auto number = [&](int index, int low, int high, int* out) {
        bool ok = false;
        const int value = parts.value(index).toInt(&ok);
        if (!ok || value < low || value > high)
            return false;
        *out = value;
        return true;
    };
    DmxSourceOption source;
    int universe = 0;
    if (parts.size() < 2 || parts.size() > 3 || !number(0, 0, 0x7FFF, &universe) ||
        !number(1, 1, kMaxRate, &source.rate) ||
        (parts.size() == 3 && !number(2, 0, 1'000'000, &source.gapEvery))) {
        *error = QStringLiteral("\"%1\" is not UNIVERSE:RATE[:GAP] (universe 0 to 32767, rate "
                                "1 to %2 packets/s, a gap every 0 to 1000000 packets)")
                     .arg(text)
                     .arg(kMaxRate);
        return std::nullopt;
    }
    source.universe = static_cast<std::uint16_t>(universe);
    return source;
}

std::int64_t PacketsDueBy(int rate, std::int64_t elapsedNs) {
    return elapsedNs < 0 ? 0 : elapsedNs * rate / kSecondNs + 1;
}

DmxSourcePlayer::DmxSourcePlayer(NodeSimulator& simulator, std::vector<DmxSourceOption> sources,
                                 QHostAddress to, std::uint16_t toPort)
    : simulator_(simulator), to_(std::move(to)), toPort_(toPort) {
    for (const DmxSourceOption& source : sources)
        played_.push_back({source});
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { Play(); });
}

void DmxSourcePlayer::Start() {
    clock_.start();
    timer_.start(kPlayPeriodMs);
    Play();
}

void DmxSourcePlayer::Stop(int source) {
    played_.at(static_cast<std::size_t>(source)).stopped = true;
}

void DmxSourcePlayer::Play() {
    const std::int64_t elapsedNs = clock_.nsecsElapsed();
    std::array<std::uint8_t, 512> levels{};
    for (std::size_t k = 0; k < played_.size() && static_cast<int>(k) < simulator_.NodeCount();
         ++k) {
        Played& p = played_[k];
        if (p.stopped)
            continue;
        SimNode& node = simulator_.node(static_cast<int>(k));
        for (const std::int64_t due = PacketsDueBy(p.source.rate, elapsedNs); p.sent < due;) {
            if (p.source.gapEvery > 0 && p.sent > 0 && p.sent % p.source.gapEvery == 0)
                SkipArtDmxSequence(node);                  // lost on purpose
            levels[0] = static_cast<std::uint8_t>(p.sent); // one level moves, as a fade would
            SendArtDmx(node, p.source.universe, levels, to_, toPort_);
            ++p.sent;
        }
    }
}

} // namespace sim
