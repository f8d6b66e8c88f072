// An exception escaping a handler reaches the error display and the program runs on; a send
// that fails in a clicked handler is caught before it reaches Qt's signal delivery.

#include "app/Application.h"
#include "common/TestWindow.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <stdexcept>

TEST(ExceptionDisplay, AFailedSendInAClickIsShownInsideTheSlotAndNeverReachesQt) {
    TestWindow w;
    // A click whose send fails (no broadcast address listed), on each window's buttons.
    w->ComboBoxSend->clear();
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    QStringList escaped;
    const auto show = [&](const QString& message) { escaped << message; };
    const bool handled = DeliverGuarded(
        [&] {
            w->SpeedButton2->click();
            w->SpeedButton1->click();
            return true;
        },
        show);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(escaped.isEmpty()) << "nothing thrown through the signal delivery";
    ASSERT_EQ(w.errors.size(), 2);
    EXPECT_TRUE(w.errors[0].contains(QStringLiteral("Invalid host address")))
        << w.errors[0].toStdString();
}

TEST(ExceptionDisplay, AnEscapingExceptionIsShownWithItsMessageAndDeliveryGoesOn) {
    QStringList shown;
    const auto show = [&](const QString& message) { shown << message; };
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw std::runtime_error("boom"); }, show));
    EXPECT_EQ(shown, QStringList{QStringLiteral("boom")});
    EXPECT_TRUE(DeliverGuarded([] { return true; }, show)) << "later events are delivered";
    DeliverGuarded([]() -> bool { throw 42; }, show);
    EXPECT_EQ(shown.last(), QString()) << "a non-exception shows an empty message";
}
