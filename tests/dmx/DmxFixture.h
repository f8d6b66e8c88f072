#pragma once
// A main window on loopback with its own folder, a receiver for what it sends, and helpers
// to hand it datagrams.

#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "dmx/DmxPage.h"
#include "ui/LogView.h"

#include <QComboBox>
#include <QHostAddress>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dmxtest {

inline std::vector<std::uint8_t> ArtDmxDatagram(std::uint16_t opcode, std::uint8_t sequence,
                                                std::uint8_t subUni, std::uint8_t net,
                                                const std::vector<std::uint8_t>& levels) {
    std::vector<std::uint8_t> d = {'A',
                                   'r',
                                   't',
                                   '-',
                                   'N',
                                   'e',
                                   't',
                                   0,
                                   static_cast<std::uint8_t>(opcode & 0xFF),
                                   static_cast<std::uint8_t>(opcode >> 8),
                                   0,
                                   14,
                                   sequence,
                                   0,
                                   subUni,
                                   net,
                                   static_cast<std::uint8_t>(levels.size() >> 8),
                                   static_cast<std::uint8_t>(levels.size() & 0xFF)};
    for (std::uint8_t level : levels)
        d.push_back(level);
    return d;
}

inline std::vector<std::uint8_t> Levels(std::uint8_t seed) {
    std::vector<std::uint8_t> levels(512);
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<std::uint8_t>(seed + i);
    return levels;
}

class DmxFixture : public ::testing::Test {
protected:
    void SetUp() override { MakeForm(); }

    // (Re)creates the window on the folder; files already there are read by start-up. A
    // tick clock given is the window's (tests step their own).
    void MakeForm(std::function<TickSchedule::Clock::time_point()> tickClock = {}) {
        form.reset();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(receiver.state() == QAbstractSocket::BoundState ||
                    receiver.bind(QHostAddress::LocalHost, 0));
        TForm1::Options o = LoopbackOptions(dir);
        o.remotePort = receiver.localPort();
        o.tickClock = std::move(tickClock);
        form = std::make_unique<TForm1>(o);
        form->errorDisplay = [this](const QString& m) { errors << m; };
        form->ComboBoxSend->addItem(QStringLiteral("127.0.0.1"));
        form->ComboBoxSend->setCurrentIndex(form->ComboBoxSend->count() - 1);
        // The receiver stands in for every node: the page broadcasts to it.
        form->dmx().SendMode = dmx::DmxSendMode::Broadcast;
        logStart = 1; // the log starts with the one line "Message"
    }

    DmxPage& page() { return form->dmx(); }
    QStringList LogLines() const {
        form->FlushScreen();
        return form->Message->toPlainText().split(QLatin1Char('\n'));
    }
    // Lines logged since the window was made (or since logStart was moved on).
    QStringList NewLog() const { return LogLines().mid(logStart); }
    QString LastLog() const {
        const QStringList lines = NewLog();
        return lines.isEmpty() ? QString() : lines.last();
    }

    void ShowPage(QWidget* tab) { form->PageControl1->setCurrentWidget(tab); }
    // The DMX page shown and its output started, as "Send" does.
    void StartOutput() {
        ShowPage(form->TabSheet3);
        QTest::mouseClick(form->SpeedButton_dmxsend, Qt::LeftButton);
    }

    void Receive(const std::vector<std::uint8_t>& datagram,
                 const QString& from = QStringLiteral("10.0.0.9")) {
        form->NMUDP1DataReceived(datagram, from);
    }

    // The next datagram the window sent, if one arrives.
    std::optional<QByteArray> NextSent() {
        if (!receiver.hasPendingDatagrams() && !receiver.waitForReadyRead(2000))
            return std::nullopt;
        QByteArray bytes(static_cast<int>(receiver.pendingDatagramSize()), 0);
        receiver.readDatagram(bytes.data(), bytes.size());
        return bytes;
    }
    void DrainSent() {
        while (receiver.hasPendingDatagrams())
            receiver.readDatagram(nullptr, 0);
    }

    QTemporaryDir dir;
    QUdpSocket receiver;
    std::unique_ptr<TForm1> form;
    QStringList errors;
    qsizetype logStart = 0;
};

} // namespace dmxtest
