// ArtDmx into the real window on the VIEW page, watching the datagram's universe, through its
// receive dispatch. The levels are checked against the byte layout alone: an ArtDmx with the
// Art-Net ID, ProtVer 14 or later, Length 2..512 and data sets exactly its first
// min(Length, carried) channels to its bytes; anything else changes no level.

#include "FuzzCheck.h"
#include "FuzzWindow.h"
#include "dmx/DmxPage.h"

#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kData = 18;
std::uint8_t At(std::span<const std::uint8_t> d, std::size_t offset) {
    return offset < d.size() ? d[offset] : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> d = fuzzcheck::Bytes(data, size);
    TForm1& window = fuzzwindow::Window();
    window.PageControl1->setCurrentWidget(window.TabSheet4);
    const unsigned universe = (At(d, 15) & 0x7Fu) << 8 | At(d, 14);
    window.Edit_viewuni->setText(QString::number(universe));

    // Earlier levels that differ from the datagram's wherever it carries one.
    const std::size_t carried = d.size() > kData ? d.size() - kData : 0;
    dmx::DmxFrame& frame = window.dmx().DmxOutputFrame;
    dmx::DmxFrame earlier;
    for (std::size_t i = 0; i < earlier.size(); ++i)
        earlier[i] = i < carried ? static_cast<std::uint8_t>(~d[kData + i])
                                 : static_cast<std::uint8_t>(0x5A ^ i);
    frame = earlier;
    if (!fuzzwindow::Deliver(d))
        return 0;

    const std::size_t length = std::size_t{At(d, 16)} << 8 | At(d, 17);
    const bool artDmx = d.size() >= kData && std::memcmp(d.data(), "Art-Net", 8) == 0 &&
                        d[8] == 0x00 && d[9] == 0x50 && (d[10] << 8 | d[11]) >= 14 && length >= 2 &&
                        length <= 512 && carried > 0;
    const std::size_t applied = artDmx ? std::min(length, carried) : 0;
    for (std::size_t i = 0; i < frame.size(); ++i)
        FUZZ_CHECK(frame[i] == (i < applied ? d[kData + i] : earlier[i]));
    return 0;
}
