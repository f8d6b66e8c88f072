#pragma once
// A main window on loopback-safe settings: any free UDP port, a temporary folder for settings
// and data files, no running tick, and errors collected instead of shown in a message box.

#include "app/TForm1.h"
#include "artnet/UdpEndpoint.h"
#include "net/IcmpClient.h"
#include "sim/SimNode.h"
#include "ui/LogView.h"

#include <QComboBox>
#include <QHostAddress>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Every way the test program sends (the window's UDP endpoint, its ping and the simulated
// nodes' sockets) refuses, and fails the test on, a destination outside 127.0.0.0/8: a test
// must never send onto the machine's real networks. The test main installs it.
inline bool LoopbackDestination(quint32 address, const char* who) {
    if ((address >> 24) == 127)
        return true;
    ADD_FAILURE() << who << " sent to " << QHostAddress(address).toString().toStdString()
                  << ", outside 127.0.0.0/8";
    return false;
}

inline void InstallLoopbackGuard() {
    const auto udp = [](const char* who) {
        return [who](const QHostAddress& destination) {
            bool v4 = false;
            const quint32 address = destination.toIPv4Address(&v4);
            if (v4)
                return LoopbackDestination(address, who);
            ADD_FAILURE() << who << " sent to " << destination.toString().toStdString();
            return false;
        };
    };
    UdpEndpoint::SetDestinationGuard(udp("a test window"));
    sim::SimNode::SetDestinationGuard(udp("a simulated node"));
    net::SocketEchoTransport::SetDestinationGuard(
        [](std::uint32_t address) { return LoopbackDestination(address, "a ping"); });
}

// The only adapter a test window lists: its broadcasts stay on this machine.
inline std::vector<net::AdapterAddress> LoopbackAdapterOnly() {
    return {{"127.0.0.1", "255.0.0.0", true, true}};
}

// Options for a window in a test: any free UDP port, replies and broadcasts to that same port
// on loopback only, settings and data in `dir`, no tick.
inline TForm1::Options LoopbackOptions(const QTemporaryDir& dir) {
    TForm1::Options options;
    options.localPort = 0;
    options.remotePort = 0;
    options.adapters = LoopbackAdapterOnly();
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
    QStringList questions;     // every confirmation asked
    bool confirmAnswer = true; // how they are answered
    std::unique_ptr<TForm1> form;

    explicit TestWindow(TForm1::Options options = {}) {
        if (options.programDir.isEmpty())
            options.programDir = dir.path();
        if (options.dataDir.isEmpty())
            options.dataDir = dir.path();
        if (options.logDir.isEmpty())
            options.logDir = dir.filePath(QStringLiteral("log"));
        options.localPort = options.localPort == artnet::kPort ? 0 : options.localPort;
        options.remotePort = options.remotePort == artnet::kPort ? 0 : options.remotePort;
        if (!options.adapters)
            options.adapters = LoopbackAdapterOnly();
        options.startTick = false;
        form = std::make_unique<TForm1>(options);
        form->errorDisplay = [this](const QString& m) { errors << m; };
        form->confirmDisplay = [this](const QString& q) {
            questions << q;
            return confirmAnswer;
        };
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
