#pragma once
// The 256 level texts, built once: faders, labels and the monitor grid are renewed at packet
// rate.

#include <QString>

#include <array>
#include <cstdint>

namespace dmx {

inline const QString& LevelText(std::uint8_t level) {
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> t;
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = QString::number(i);
        return t;
    }();
    return texts[level];
}

} // namespace dmx
