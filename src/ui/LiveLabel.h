#pragma once
// A label for a line that changes many times a second (the levels of a chosen channel). A
// plain label lays out its text anew and asks its layout to place everything again on every
// change, which repaints the whole page around it; this one keeps the height of one line,
// draws its text elided to its width, and repaints only itself.

#include <QLabel>
#include <QString>

class LiveLabel : public QLabel {
public:
    explicit LiveLabel(QWidget* parent = nullptr);

    void SetLiveText(const QString& text); // repaints when the text changed
    const QString& LiveText() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
