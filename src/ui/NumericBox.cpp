/*
 * Helpers for line edits that hold a non-negative whole number, and for the UpDown control beside
 * one. Every read goes through ReadNumber, so a value is accepted only if it is all digits and
 * fits in 32 bits; a failure goes to the caller's ErrorDisplay as text. Stepping moves by one and
 * clamps to a range. ClampBoxText pulls out-of-range text to the nearest bound. WireNumericBox
 * attaches the digit filter, the optional select-on-click and the caller's change and spin
 * handlers to a box.
 */
#include "ui/NumericBox.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

namespace numericbox {

std::optional<std::int32_t> ReadNumber(const QString& text) {
    bool ok = false;
    // The leading "0" makes empty text read as 0 and "007" read as 7. Text too long for 32 bits
    // fails the range check.
    const qlonglong value = (QStringLiteral("0") + text).toLongLong(&ok, 10);
    if (!ok || value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    // toLongLong accepts a sign and surrounding spaces; a box holds digits only.
    for (QChar c : text)
        if (!c.isDigit())
            return std::nullopt;
    return static_cast<std::int32_t>(value);
}

QString ConversionErrorText(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QChar DigitKeyFilter(QChar key) {
    // Digits and the backspace character (code 8) pass. Anything else maps to the null character,
    // which callers treat as refused.
    if ((key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key.unicode() == 8)
        return key;
    return QChar(0);
}

std::int32_t Clamp(std::int32_t v, std::int32_t low, std::int32_t high) {
    return std::clamp(v, low, high);
}

std::int32_t StepUniverse(std::int32_t v, Arrow arrow) {
    const std::int64_t next = static_cast<std::int64_t>(v) + (arrow == Arrow::Up ? 1 : -1);
    // Unlike Step, the range here is fixed, so 0 stepped down stays 0.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, 0, 32767));
}

std::int32_t StepWithin(std::int32_t v, Arrow arrow, std::int32_t low, std::int32_t high) {
    const std::int64_t next = static_cast<std::int64_t>(v) + (arrow == Arrow::Up ? 1 : -1);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, low, high));
}

std::int32_t MergeNetSubNet(std::int32_t v, std::int32_t portA) {
    const std::int32_t a = Clamp(portA, 0, 32767);
    // Keeps v's low four bits and portA's bits above them. For v = 5 and portA = 0x123, 0x120 | 5
    // gives 0x125.
    return (Clamp(v, 0, 32767) & 0x000F) | (a & 0xFFF0);
}

namespace {

class KeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Only characters are filtered; cursor and editing keys carry no text.
            if (!text.isEmpty() && text.at(0).isPrint() && DigitKeyFilter(text.at(0)).isNull())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The release is passed on unconsumed, so the box still handles its own click.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            onClick_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

} // namespace

void AttachKeyFilter(QLineEdit* box) {
    // The filter is parented to the box and is destroyed with it.
    box->installEventFilter(new KeyFilter(box));
}

void AttachClick(QLineEdit* box, std::function<void()> onClick) {
    box->installEventFilter(new ClickFilter(box, std::move(onClick)));
}

void SelectAllOnClick(QLineEdit* box) {
    AttachClick(box, [box] { box->selectAll(); });
}

Arrow ArrowOf(UpDown::Button button) {
    return button == UpDown::Button::Next ? Arrow::Up : Arrow::Down;
}

std::int32_t Step(std::int32_t v, Arrow arrow, std::int32_t low, std::int32_t high) {
    // Summing in 64 bits keeps v + 1 at INT32_MAX from wrapping before the clamp.
    const std::int64_t next = static_cast<std::int64_t>(v) + (arrow == Arrow::Up ? 1 : -1);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, low, high));
}

std::optional<std::int32_t> ReadBox(const QLineEdit* box, const ErrorDisplay& showError) {
    const std::optional<std::int32_t> value = ReadNumber(box->text());
    if (!value && showError)
        showError(ConversionErrorText(box->text()));
    return value;
}

void ShowInBox(QLineEdit* box, UpDown* spin, std::int32_t v) {
    box->setText(QString::number(v));
    if (spin)
        spin->setPosition(v);
}

std::optional<std::int32_t> StepBox(QLineEdit* box, UpDown* spin, Arrow arrow, std::int32_t low,
                                    std::int32_t high, const ErrorDisplay& showError) {
    const std::optional<std::int32_t> v = ReadBox(box, showError);
    // Unreadable text is left as typed, and the spin control does not move.
    if (!v)
        return std::nullopt;
    const std::int32_t next = Step(*v, arrow, low, high);
    ShowInBox(box, spin, next);
    return next;
}

std::optional<std::int32_t> ClampBoxText(QLineEdit* box, std::int32_t low, std::int32_t high,
                                         const ErrorDisplay& showError) {
    const std::optional<std::int32_t> v = ReadBox(box, showError);
    if (!v)
        return std::nullopt;
    if (*v < low || *v > high) {
        // Only the box text is rewritten here; a spin control is not moved.
        const std::int32_t bound = *v < low ? low : high;
        box->setText(QString::number(bound));
        return bound;
    }
    return v;
}

void WireNumericBox(QLineEdit* box, UpDown* spin, BoxEvents events) {
    AttachKeyFilter(box);
    if (events.selectAllOnClick)
        SelectAllOnClick(box);
    if (events.change)
        QObject::connect(box, &QLineEdit::textChanged, box,
                         [change = std::move(events.change)] { change(); });
    if (spin && events.spin)
        QObject::connect(spin, &UpDown::clicked, box,
                         [step = std::move(events.spin)](UpDown::Button b) { step(ArrowOf(b)); });
}

} // namespace numericbox
