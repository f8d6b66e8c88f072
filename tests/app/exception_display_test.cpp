// An exception escaping a handler reaches the error display and the program runs on.

#include "app/Application.h"
#include "common/TestWindow.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <stdexcept>

TEST(ExceptionDisplay, AnEscapingExceptionIsShownWithItsMessageAndDeliveryGoesOn) {
    TestWindow w;
    // A click whose send fails throws out of the handler (no broadcast address listed).
    w->ComboBoxSend->clear();
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    QStringList shown;
    const auto show = [&](const QString& message) { shown << message; };
    const bool handled = DeliverGuarded(
        [&] {
            w->SpeedButton2->click();
            return true;
        },
        show);
    EXPECT_FALSE(handled);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Invalid host address"))) << shown[0].toStdString();

    EXPECT_TRUE(DeliverGuarded([] { return true; }, show)) << "later events are delivered";
    DeliverGuarded([]() -> bool { throw 42; }, show);
    EXPECT_EQ(shown.last(), QString()) << "a non-exception shows an empty message";
}
