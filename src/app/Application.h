#pragma once
// The GUI application: an exception that escapes an event handler is shown in a message box
// with its message, and the program runs on.

#include <QApplication>

#include <functional>

class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs one delivery; an exception escaping it goes to `show` with its message (empty for a
// thrown object that is not an exception) and the delivery counts as not handled.
bool DeliverGuarded(const std::function<bool()>& deliver,
                    const std::function<void(const QString&)>& show);

// True when a window can be shown: a display, a Wayland socket, or an explicit platform.
bool HasDisplay();
