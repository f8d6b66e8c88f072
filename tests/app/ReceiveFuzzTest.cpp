// Random datagrams of every length through the whole receive path, handlers included. Run under
// the sanitizer build, any read past a buffer or table is a finding.

#include "common/TestWindow.h"

#include <QComboBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(ReceiveFuzz, EveryLengthAndEveryHandledOpcodeOnEveryPage) {
    TestWindow w;
    SendToLoopbackNodes(*w.form); // replies the handlers send stay on loopback
    const std::uint16_t opcodes[] = {0x2100, 0x5000, 0x5100, 0x8100, 0x8300, 0xF900, 0x2000};
    std::mt19937 random(20261212);
    std::vector<std::uint8_t> bytes(1600);
    for (QWidget* page : {w->TabSheet1, w->TabSheet2, w->TabSheet3, w->TabSheet4}) {
        w->PageControl1->setCurrentWidget(page);
        for (std::size_t length = 0; length <= bytes.size(); ++length) {
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(random());
            const std::uint16_t opcode = opcodes[length % std::size(opcodes)];
            const char id[] = "Art-Net";
            std::copy(id, id + std::min<std::size_t>(8, length), bytes.begin());
            if (length >= 10) {
                bytes[8] = static_cast<std::uint8_t>(opcode & 0xFF);
                bytes[9] = static_cast<std::uint8_t>(opcode >> 8);
            }
            if (length >= 12 && length % 2 == 0) { // past the version check, to the handlers
                bytes[10] = 0;
                bytes[11] = 14;
            }
            w->NMUDP1DataReceived({bytes.data(), length}, QStringLiteral("127.0.0.9"));
        }
    }
    // Most random datagrams now fail a check (and are summed up in the log); the node
    // replies among them still reach their handler.
    EXPECT_GT(w.LogLines().filter(QStringLiteral("Receive from IP")).size(), 100)
        << "the datagrams reached the handlers";
    EXPECT_LE(w->ComboBox_MAC->count(), 256);
    EXPECT_LE(w->ComboBox_UID->count(), 512);
}
