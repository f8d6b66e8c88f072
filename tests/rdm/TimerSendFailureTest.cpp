// A send that fails from a timer (the RDM batch steps, the TOD answer timeout, the node
// search's second ArtPoll) ends in the error display, as it does from a click: it never
// reaches Qt's event loop, which would end the program.

#include "RdmWindowFixture.h"

#include "rdm/RdmPage.h"

#include <QPushButton>
#include <QTest>

#include <functional>

namespace rdmtest {
namespace {

// Every send of the process fails from construction on; the loopback guard again after.
struct SendsFail {
    SendsFail() {
        UdpEndpoint::SetDestinationGuard([](const QHostAddress&) { return false; });
    }
    ~SendsFail() { InstallLoopbackGuard(); }
};

using TimerSendFailure = RdmWindow;

TEST_F(TimerSendFailure, EndsInTheErrorDisplay) {
    struct Case {
        const char* name;
        // Does what the click does; its own first send goes out, the timer's send fails.
        std::function<void()> start;
    };
    const Case cases[] = {
        {"the RDM page's read, its second request",
         [this] {
             List({0xA1});
             form->SpeedButton8->click();
         }},
        {"the TOD answer timeout's ArtTodRequest", [this] { form->SpeedButton2->click(); }},
        {"the node search's second ArtPoll", [this] { form->SpeedButton1->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        c.start();
        ASSERT_FALSE(Sent(1).empty()) << "the click's own send";
        ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        {
            SendsFail failing;
            // The TOD request goes once the nodes have had their 3 s to discover.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 6000));
        }
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String("refused"))) << errors[0].toStdString();
        EXPECT_FALSE(rdm().pagePacer.Busy()) << "a failed step ends its batch";
        QTest::qWait(100); // anything else the timers still had goes before the next case
        Sent();
    }
}

} // namespace
} // namespace rdmtest
