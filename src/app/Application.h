#pragma once
// The GUI application: an exception that escapes an event handler is shown in a message box
// with its message, and the program runs on.

#include <QApplication>

class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// True when a window can be shown: a display, a Wayland socket, or an explicit platform.
bool HasDisplay();
