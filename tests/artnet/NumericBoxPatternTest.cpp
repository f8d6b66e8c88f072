// The edit box + spin button pattern other pages reuse, wired as the start address box
// (1 to 512: out-of-range text is clamped, the spin position left alone).

#include "ui/NumericBox.h"
#include "ui/UpDown.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace numericbox;

struct AddressBox {
    AddressBox() : spin(Qt::Horizontal) {
        spin.setRange(1, 512);
        spin.setPosition(1);
        box.setText(QStringLiteral("1"));
        const ErrorDisplay show = [this](const QString& m) { errors << m; };
        WireNumericBox(&box, &spin,
                       {[this, show] { ClampBoxText(&box, 1, 512, show); },
                        [this, show](Arrow a) { StepBox(&box, &spin, a, 1, 512, show); }});
    }
    QLineEdit box;
    UpDown spin;
    QStringList errors;
};

TEST(NumericBoxPattern, ChangeRuleClampsOutOfRangeTextOnly) {
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"0", "1"},     {"", "1"},    {"600", "512"},
                 {"512", "512"}, {"37", "37"}, {"0037", "0037"}};
    for (const auto& c : cases) {
        AddressBox a;
        a.box.setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(a.box.text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(a.spin.position(), 1) << "the change rule leaves the spin alone";
        EXPECT_TRUE(a.errors.isEmpty());
    }
    AddressBox bad;
    bad.box.setText(QStringLiteral("1e3"));
    EXPECT_EQ(bad.box.text(), QStringLiteral("1e3"));
    EXPECT_EQ(bad.errors, QStringList{ConversionErrorText(QStringLiteral("1e3"))});
}

TEST(NumericBoxPattern, SpinRuleStepsClampsAndMovesThePosition) {
    const struct {
        const char* before;
        UpDown::Button button;
        const char* shown;
        int position;
    } cases[] = {{"37", UpDown::Button::Next, "38", 38},
                 {"512", UpDown::Button::Next, "512", 512},
                 {"1", UpDown::Button::Previous, "1", 1},
                 {"", UpDown::Button::Next, "2", 2}}; // empty reads 0, the change rule made it 1
    for (const auto& c : cases) {
        AddressBox a;
        a.box.setText(QString::fromLatin1(c.before));
        a.spin.press(c.button);
        EXPECT_EQ(a.box.text(), QString::fromLatin1(c.shown)) << c.before;
        EXPECT_EQ(a.spin.position(), c.position) << c.before;
    }
    AddressBox bad;
    bad.box.setText(QStringLiteral("x"));
    bad.spin.press(UpDown::Button::Next);
    EXPECT_EQ(bad.box.text(), QStringLiteral("x"));
    EXPECT_EQ(bad.errors.size(), 2) << "one for the paste, one for the arrow";
}

TEST(NumericBoxPattern, KeysAndClick) {
    AddressBox a;
    a.box.show();
    a.box.setFocus();
    a.box.end(false);
    QTest::keyClicks(&a.box, QStringLiteral("2,5"));
    EXPECT_EQ(a.box.text(), QStringLiteral("125"));
    QTest::mouseClick(&a.box, Qt::LeftButton);
    EXPECT_EQ(a.box.selectedText(), QStringLiteral("125"));
}

} // namespace
