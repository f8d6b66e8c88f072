#pragma once
// A scroll bar that repaints only when what it shows changes. A plain one repaints on every
// change of its range or value; a log that grows by a line or two many times a second moves
// its slider by a pixel only every few hundred lines.

#include <QRect>
#include <QScrollBar>

class QuietScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // Both at once: a range that grows by a line and a value that follows it to the end leave
    // the slider where it was, though each alone would move it.
    void SetRangeAndValue(int minimum, int maximum, int value);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QRect slider;
        bool atMinimum = false, atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const;

    Look shown_;
    bool holding_ = false;
};
