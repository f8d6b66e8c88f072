/*
 * Keeps a universe number behind a line edit and its spin buttons. Typing, pasting and arrow steps
 * all go through the edit's text, and TextChanged stores the last text that read as a number along
 * with its clamped universe. Universe() can therefore answer with the last valid value while the
 * box holds something unreadable.
 */
#include "dmx/UniverseBox.h"

#include "dmx/DmxFrame.h"
#include "ui/NumericBox.h"
#include "ui/PageHost.h"

#include <QLineEdit>

#include <algorithm>

namespace {

// A negative number read from the box becomes 0 and anything above kMaxUniverse becomes
// kMaxUniverse, so the cast to uint16 never wraps.
std::uint16_t ClampUniverse(std::int32_t value) {
    return static_cast<std::uint16_t>(std::clamp(value, 0, dmx::kMaxUniverse));
}

} // namespace

UniverseBox::UniverseBox(PageHost& host, QLineEdit* box, UpDown* arrows, bool arrowsFollowTyping)
    : host_(host), box_(box), arrows_(arrows), arrowsFollowTyping_(arrowsFollowTyping) {
    numericbox::AttachKeyFilter(box_);
    numericbox::AttachClick(box_, [this] { Clicked(); });
    QObject::connect(box_, &QLineEdit::textChanged, box_, [this] { TextChanged(); });
    QObject::connect(arrows_, &UpDown::clicked, box_, [this](UpDown::Button b) { Step(b); });
}

void UniverseBox::TextChanged() {
    const QString text = box_->text();
    const auto value = numericbox::ReadNumber(text);
    if (!value) {
        // Pasted text: the page keeps the last valid universe.
        host_.ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    if (*value > dmx::kMaxUniverse) {
        // setText emits textChanged, so TextChanged runs again with the clamped text and stores
        // that instead. Returning here keeps the oversized value from being stored.
        box_->setText(QString::number(dmx::kMaxUniverse)); // runs this again
        return;
    }
    // The text is kept with its universe so that Universe() can tell whether the box has changed
    // since, without reading it again.
    text_ = text;
    universe_ = ClampUniverse(*value);
    if (arrowsFollowTyping_)
        arrows_->setPosition(*value);
}

void UniverseBox::Clicked() {
    box_->selectAll();
}

void UniverseBox::Step(UpDown::Button button) {
    const QString text = box_->text();
    const auto value = numericbox::ReadNumber(text);
    if (!value) {
        host_.ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    // The step starts from the number now in the box, not from the stored universe. setText then
    // goes through TextChanged, which stores the new value.
    const std::int32_t next = numericbox::StepUniverse(
        *value, button == UpDown::Button::Next ? numericbox::Arrow::Up : numericbox::Arrow::Down);
    box_->setText(QString::number(next));
    arrows_->setPosition(next);
}

std::uint16_t UniverseBox::Universe() {
    const QString text = box_->text();
    // Only a text that differs from the last one read is parsed. An unreadable text leaves
    // universe_ as it was, but text_ still takes it, so it is not parsed again until it changes.
    if (text != text_) {
        text_ = text;
        if (const auto value = numericbox::ReadNumber(text))
            universe_ = ClampUniverse(*value);
    }
    return universe_;
}
