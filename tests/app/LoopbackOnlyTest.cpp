// Test windows never reach the machine's real networks: they list loopback only, talk to
// their own port, and every endpoint of a test program refuses (and fails the test on) a
// destination outside 127.0.0.0/8.

#include "common/TestWindow.h"

#include <QComboBox>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>

TEST(TestWindows, StartOnLoopbackAndTheirEndpointRefusesAnyOtherDestination) {
    TestWindow w;
    ASSERT_EQ(w->ComboBoxSend->count(), 1);
    EXPECT_EQ(w->ComboBoxSend->currentText(), QStringLiteral("127.255.255.255"));
    EXPECT_EQ(w->endpoint()->RemotePort(), w->endpoint()->LocalPort())
        << "not port 6454, where a real tool may listen";

    const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    EXPECT_EQ(w->endpoint()->Send(QStringLiteral("127.0.0.1"), bytes), QString());
    QString refused;
    EXPECT_NONFATAL_FAILURE(refused = w->endpoint()->Send(QStringLiteral("192.168.1.255"), bytes),
                            "outside 127.0.0.0/8");
    EXPECT_FALSE(refused.isEmpty()) << "nothing was sent";
}
