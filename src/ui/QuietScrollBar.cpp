/*
 * Skips the base slider-change handling when a range or value change leaves the slider's rectangle
 * and its end states as they were last shown; shown_ is refreshed on every paint and on every
 * change passed on.
 */
#include "ui/QuietScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

QuietScrollBar::Look QuietScrollBar::CurrentLook() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The arrows are drawn disabled at either end, so reaching an end is a change too.
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
}

void QuietScrollBar::SetRangeAndValue(int minimum, int maximum, int value) {
    // holding_ makes both changes below return at once, so only the final combined state is
    // compared.
    holding_ = true;
    setRange(minimum, maximum);
    setValue(value);
    holding_ = false;
    sliderChange(SliderValueChange);
}

void QuietScrollBar::sliderChange(SliderChange change) {
    if (holding_)
        return;
    const Look now = CurrentLook();
    if ((change == SliderRangeChange || change == SliderValueChange) && now == shown_)
        return;
    shown_ = now;
    QScrollBar::sliderChange(change);
}

void QuietScrollBar::paintEvent(QPaintEvent* event) {
    shown_ = CurrentLook();
    QScrollBar::paintEvent(event);
}
