#pragma once
// A universe box with its spin buttons (the DMX page's output universe, the VIEW page's watched
// one): typing, pasting and the arrows, and the last valid universe for whoever reads it while
// the box holds something else.

#include "ui/UpDown.h"

#include <QString>

#include <cstdint>

class PageHost;
class QLineEdit;

class UniverseBox {
public:
    // arrowsFollowTyping: a valid typed universe also moves the spin buttons' position.
    UniverseBox(PageHost& host, QLineEdit* box, UpDown* arrows, bool arrowsFollowTyping);

    std::uint16_t Universe(); // the box's universe, or the last valid one

    void TextChanged(); // a bad text is shown by the error display; above 32767 becomes 32767
    void Clicked();     // selects the whole text
    void Step(UpDown::Button button);

private:
    PageHost& host_;
    QLineEdit* box_;
    UpDown* arrows_;
    bool arrowsFollowTyping_;
    QString text_ = QStringLiteral("0");
    std::uint16_t universe_ = 0;
};
