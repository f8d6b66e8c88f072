#pragma once
// A main window on loopback-safe settings: any free UDP port, a temporary folder for settings
// and data files, no running tick, and errors collected instead of shown in a message box.

#include "app/TForm1.h"
#include "artnet/UdpEndpoint.h"

#include <QComboBox>

#include <QPlainTextEdit>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Options for a window in a test: any free UDP port, settings and data in `dir`, no tick.
inline TForm1::Options LoopbackOptions(const QTemporaryDir& dir) {
    TForm1::Options options;
    options.localPort = 0;
    options.programDir = dir.path();
    options.dataDir = dir.path();
    options.userConfigDir = dir.filePath(QStringLiteral("user"));
    options.logDir = dir.filePath(QStringLiteral("log"));
    options.startTick = false;
    return options;
}

struct TestWindow {
    QTemporaryDir dir;
    QStringList errors;
    std::unique_ptr<TForm1> form;

    explicit TestWindow(TForm1::Options options = {}) {
        if (options.programDir.isEmpty())
            options.programDir = dir.path();
        if (options.dataDir.isEmpty())
            options.dataDir = dir.path();
        if (options.logDir.isEmpty())
            options.logDir = dir.filePath(QStringLiteral("log"));
        options.localPort = options.localPort == artnet::kPort ? 0 : options.localPort;
        options.startTick = false;
        form = std::make_unique<TForm1>(options);
        form->errorDisplay = [this](const QString& m) { errors << m; };
    }

    TForm1* operator->() const { return form.get(); }
    QStringList LogLines() const {
        form->FlushScreen();
        return form->Message->toPlainText().split(QLatin1Char('\n'));
    }
};

// Points the window's broadcasts at simulated nodes on loopback. The nodes listen on the port
// the window holds, as real nodes use one port for both directions; returns that port.
inline std::uint16_t SendToLoopbackNodes(TForm1& form) {
    const std::uint16_t port = form.endpoint()->LocalPort();
    form.endpoint()->SetRemotePort(port);
    form.ComboBoxSend->clear();
    form.ComboBoxSend->addItem(QStringLiteral("127.255.255.255"));
    form.ComboBoxSend->setCurrentIndex(0);
    return port;
}
