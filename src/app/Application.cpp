#include "app/Application.h"

#include <QMessageBox>

#include <exception>

bool DeliverGuarded(const std::function<bool()>& deliver,
                    const std::function<void(const QString&)>& show) {
    try {
        return deliver();
    } catch (const std::exception& error) {
        show(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        show(QString());
    }
    return false;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); },
                          [](const QString& message) {
                              QMessageBox::critical(QApplication::activeWindow(),
                                                    QStringLiteral("NOVAGATE"), message);
                          });
}

bool HasDisplay() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
