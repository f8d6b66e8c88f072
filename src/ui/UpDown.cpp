/*
 * Builds two auto-repeating tool buttons in a box layout and routes their clicks to press, which
 * moves the position by one within minimum..maximum and then emits clicked, so a handler already
 * sees the new position.
 */
#include "ui/UpDown.h"

#include <QBoxLayout>
#include <QToolButton>

#include <algorithm>

UpDown::UpDown(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation), next_(new QToolButton(this)),
      previous_(new QToolButton(this)) {
    const bool vertical = orientation == Qt::Vertical;
    next_->setArrowType(vertical ? Qt::UpArrow : Qt::RightArrow);
    previous_->setArrowType(vertical ? Qt::DownArrow : Qt::LeftArrow);
    next_->setAutoRepeat(true);
    previous_->setAutoRepeat(true);
    auto* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                            : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Vertical puts next (up) on top; horizontal puts previous (left) first.
    if (vertical) {
        layout->addWidget(next_);
        layout->addWidget(previous_);
    } else {
        layout->addWidget(previous_);
        layout->addWidget(next_);
    }
    connect(next_, &QToolButton::clicked, this, [this] { press(Button::Next); });
    connect(previous_, &QToolButton::clicked, this, [this] { press(Button::Previous); });
}

void UpDown::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    // A maximum below the minimum is raised to it: setRange(10, 5) gives 10..10, and the position
    // is clamped into that range.
    maximum_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, minimum_, maximum_);
}

void UpDown::setPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
}

void UpDown::press(Button button) {
    setPosition(position_ + (button == Button::Next ? 1 : -1));
    emit clicked(button);
}
