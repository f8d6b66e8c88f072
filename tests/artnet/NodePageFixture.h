#pragma once
// The real main window on loopback, for the Art-Net page tests.

#include "app/TForm1.h"
#include "artnet/NodePage.h"
#include "common/TestWindow.h"
#include "ui/LogView.h"

#include <QComboBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

struct Window {
    // localPort 0: any free port; remotePort: where the tool sends (a free port by default,
    // so nothing reaches a simulator a user may be running on 6454).
    explicit Window(std::uint16_t localPort = 0, std::uint16_t remotePort = 0) {
        TForm1::Options o;
        o.adapters = LoopbackAdapterOnly(); // never the machine's networks
        o.localPort = localPort;
        o.remotePort = remotePort != 0 ? remotePort : FreePort();
        o.programDir = tmp.path();
        o.dataDir = tmp.path();
        o.logDir = tmp.filePath(QStringLiteral("log"));
        o.startTick = false;
        form = std::make_unique<TForm1>(o);
        form->errorDisplay = [this](const QString& m) { errors << m; };
        form->ComboBoxSend->clear();
        form->ComboBoxSend->addItem(QStringLiteral("127.255.255.255"));
        form->ComboBoxSend->setCurrentIndex(0);
    }

    static std::uint16_t FreePort();

    NodePage& nodes() { return form->nodes(); }
    QStringList LogLines() const {
        form->FlushScreen(); // reply lines are shown once per tick
        return form->Message->toPlainText().split(QLatin1Char('\n'));
    }
    int CountLog(const QString& part) const {
        int n = 0;
        for (const QString& line : LogLines())
            n += line.contains(part) ? 1 : 0;
        return n;
    }

    QTemporaryDir tmp;
    std::unique_ptr<TForm1> form;
    QStringList errors;
};

inline std::uint16_t Window::FreePort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}
