#pragma once
// A spin button pair without a box of its own: range, position, no wrap, and a click
// that says which arrow was pressed. The position moves before the click is reported.

#include <QWidget>

class QToolButton;

class UpDown : public QWidget {
    Q_OBJECT
public:
    enum class Button { Next, Previous }; // up/right, down/left

    UpDown(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    void setPosition(int position);
    int position() const { return position_; }
    bool wrap() const { return false; }
    Qt::Orientation orientation() const { return orientation_; }

    // Presses an arrow as a user would.
    void press(Button button);

    QToolButton* nextButton() const { return next_; }
    QToolButton* previousButton() const { return previous_; }

signals:
    void clicked(UpDown::Button button);

private:
    Qt::Orientation orientation_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    QToolButton* next_;
    QToolButton* previous_;
};
