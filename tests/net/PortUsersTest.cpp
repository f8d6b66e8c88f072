// Another socket on the Art-Net port is found in the system's socket tables and said once at
// start-up.

#include "common/TestWindow.h"
#include "net/UdpPortUsers.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

// Each entry's local_address field ends in a hexadecimal port after the colon: 1936 is 6454 and
// 1937 is 6455. The IPv6 form and a leading zero (01936) still match, so entries 123, 124, 126 and
// 129 give 4 for 6454. The header, the garbage entry and the non-hex zz36 are skipped, and a last
// line without a line end still counts.
TEST(UdpPortUsers, SocketsAreCountedByTheirLocalPort) {
    const char* table =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode ref pointer drops\n"
        "  123: 00000000:1936 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000 "
        "       0 4711 2 0000000000000000 0\n"
        "  124: 0100007F:1936 00000000:0000 07 00000000:00000000 00:00000000 00000000     0 "
        "       0 4712 2 0000000000000000 0\n"
        "  125: 00000000:1937 00000000:0000 07 00000000:00000000 00:00000000 00000000     0 "
        "       0 4713 2 0000000000000000 0\n"
        "  126: 00000000000000000000000000000000:1936 00000000000000000000000000000000:0000 07\n"
        "  127: garbage\n"
        "  128: 00000000:zz36 00000000:0000 07\n"
        "  129: 00000000:01936 00000000:0000 07\n"; // the same port with a leading zero
    EXPECT_EQ(net::CountUdpSocketsOnPort(table, 6454), 4);
    EXPECT_EQ(net::CountUdpSocketsOnPort(table, 6455), 1);
    EXPECT_EQ(net::CountUdpSocketsOnPort("", 6454), 0);
    EXPECT_EQ(net::CountUdpSocketsOnPort("  1: 00000000:1936", 6454), 1) << "no line end";
}

TEST(UdpPortUsers, AnotherProgramOnThePortIsSaidOnceAtStartUp) {
    QUdpSocket other; // shares the port, as another Art-Net tool would
    // Port 0 lets the system choose a free port, and ShareAddress lets the window bind that same
    // port afterwards.
    ASSERT_TRUE(other.bind(QHostAddress::AnyIPv4, 0,
                           QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    // A negative count means the socket tables could not be read, so the warning could not be
    // produced either.
    if (net::UdpSocketsOnPort(other.localPort()) < 0)
        GTEST_SKIP() << "this system shows no socket tables";
    TForm1::Options options;
    options.localPort = other.localPort();
    TestWindow w(options);
    ASSERT_TRUE(w->endpoint()->IsBound());
    // Exactly one warning is expected while the other socket stays bound; the whole log is printed
    // when the count differs.
    EXPECT_EQ(
        w.LogLines().filter(QStringLiteral("Another program also receives on UDP port")).size(), 1)
        << w.LogLines().join(QLatin1Char('\n')).toStdString();

    // A window with default options and no other socket bound to its port must not warn.
    TestWindow alone;
    EXPECT_TRUE(alone.LogLines().filter(QStringLiteral("Another program")).isEmpty());
}
