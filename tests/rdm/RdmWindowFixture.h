#pragma once
// The real main window on loopback, with a socket standing in for the nodes: it receives
// what the tool sends. Datagrams from the nodes are handed to the window directly.

#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "rdm/ControllerUid.h"
#include "rdm/RdmFrame.h"
#include "rdm/RdmPage.h"
#include "ui/LogView.h"

#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace rdmtest {

using Bytes = std::vector<std::uint8_t>;

// A request as the far end reads it.
struct Request {
    QByteArray raw;
    std::uint64_t destination = 0;
    std::uint16_t portAddress = 0;
    std::uint8_t transaction = 0;
    std::uint8_t commandClass = 0;
    std::uint16_t pid = 0;
    Bytes data;
};

inline Request ReadRequest(const QByteArray& raw) {
    Request r;
    r.raw = raw;
    auto at = [&](int i) { return i < raw.size() ? static_cast<std::uint8_t>(raw[i]) : 0; };
    for (int i = 26; i < 32; ++i)
        r.destination = (r.destination << 8) | at(i);
    r.portAddress = static_cast<std::uint16_t>((at(21) << 8) | at(23));
    r.transaction = at(38);
    r.commandClass = at(43);
    r.pid = static_cast<std::uint16_t>((at(44) << 8) | at(45));
    for (int i = 0; i < at(46); ++i)
        r.data.push_back(at(47 + i));
    return r;
}

inline void PushUid(Bytes& d, std::uint64_t uid) {
    for (int shift = 40; shift >= 0; shift -= 8)
        d.push_back(static_cast<std::uint8_t>(uid >> shift));
}

inline Bytes ArtHeader(std::uint8_t opHigh) {
    return {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, opHigh, 0, 14};
}

// An ArtTodData; by default the whole table in one block.
inline Bytes TodData(std::uint8_t port, std::uint16_t portAddress,
                     const std::vector<std::uint64_t>& uids, std::uint8_t commandResponse = 0,
                     int uidTotal = -1, std::uint8_t block = 0) {
    const std::size_t total = uidTotal < 0 ? uids.size() : static_cast<std::size_t>(uidTotal);
    Bytes d = ArtHeader(0x81);
    d.push_back(1);
    d.push_back(port);
    d.resize(21, 0);
    d.push_back(static_cast<std::uint8_t>(portAddress >> 8));
    d.push_back(commandResponse);
    d.push_back(static_cast<std::uint8_t>(portAddress & 0xFF));
    d.push_back(static_cast<std::uint8_t>(total >> 8)); // UidTotal
    d.push_back(static_cast<std::uint8_t>(total));
    d.push_back(block);
    d.push_back(static_cast<std::uint8_t>(uids.size()));
    for (std::uint64_t uid : uids)
        PushUid(d, uid);
    return d;
}

// An ArtPollReply of a one-port node at `ip` whose port outputs `portAddress`.
inline Bytes OnePortNode(const std::array<std::uint8_t, 4>& ip, std::uint16_t portAddress,
                         std::uint8_t macLast = 1) {
    Bytes d = ArtHeader(0x21);
    d.resize(239, 0);
    std::copy(ip.begin(), ip.end(), d.begin() + 10);
    d[18] = static_cast<std::uint8_t>(portAddress >> 8);
    d[19] = static_cast<std::uint8_t>((portAddress >> 4) & 0x0F);
    d[173] = 1;    // NumPortsLo
    d[174] = 0x80; // port 1 outputs DMX
    d[190] = static_cast<std::uint8_t>(portAddress & 0x0F);
    d[201] = 0x02;
    d[206] = macLast;
    d[211] = 1; // BindIndex
    return d;
}

// An ArtRdm response from `source` (response type 0 = ACK, 2 = NACK).
inline Bytes Response(std::uint64_t source, std::uint8_t commandClass, std::uint16_t pid,
                      const Bytes& data, std::uint8_t responseType = 0,
                      std::uint8_t transaction = 0) {
    Bytes d = ArtHeader(0x83);
    d.push_back(1);
    d.resize(24, 0);
    d.push_back(0x01);
    d.push_back(static_cast<std::uint8_t>(24 + data.size()));
    PushUid(d, rdm::ControllerUid());
    PushUid(d, source);
    d.push_back(transaction);
    d.push_back(responseType);
    d.push_back(0);
    d.push_back(0);
    d.push_back(0);
    d.push_back(commandClass);
    d.push_back(static_cast<std::uint8_t>(pid >> 8));
    d.push_back(static_cast<std::uint8_t>(pid));
    d.push_back(static_cast<std::uint8_t>(data.size()));
    d.insert(d.end(), data.begin(), data.end());
    std::uint16_t sum = 0xCC;
    for (std::size_t i = 24; i < d.size(); ++i)
        sum = static_cast<std::uint16_t>(sum + d[i]);
    d.push_back(static_cast<std::uint8_t>(sum >> 8));
    d.push_back(static_cast<std::uint8_t>(sum));
    return d;
}

// The responder's answer to a request the tool sent (2 = NACK, its data the reason).
inline Bytes AnswerTo(const Request& q, const Bytes& data, std::uint8_t responseType = 0) {
    return Response(q.destination, static_cast<std::uint8_t>(q.commandClass + 1), q.pid, data,
                    responseType, q.transaction);
}

inline Bytes DeviceInfo(std::uint16_t category, std::uint16_t footprint, std::uint8_t personality,
                        std::uint8_t personalities, std::uint16_t start) {
    return {0x01,
            0x00,
            0x00,
            0x01,
            static_cast<std::uint8_t>(category >> 8),
            static_cast<std::uint8_t>(category),
            0,
            0,
            0,
            1,
            static_cast<std::uint8_t>(footprint >> 8),
            static_cast<std::uint8_t>(footprint),
            personality,
            personalities,
            static_cast<std::uint8_t>(start >> 8),
            static_cast<std::uint8_t>(start),
            0,
            0,
            0};
}

class RdmWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(far.bind(QHostAddress::LocalHost, 0));
        TForm1::Options o = LoopbackOptions(dir);
        o.remotePort = far.localPort();
        form = std::make_unique<TForm1>(o);
        form->errorDisplay = [this](const QString& m) { errors << m; };
        form->ComboBoxSend->clear();
        form->ComboBoxSend->addItem(QStringLiteral("127.0.0.1"));
        form->ComboBoxSend->setCurrentIndex(0);
        // Short gaps keep the tests quick; the spacing itself has its own test.
        form->rdm().pagePacer.gapMs = 2;
        form->rdm().patchPacer.gapMs = 2;
        form->link().bannerWritten = true; // keeps the start-up banner out of the log
        form->Edit_Universe[0]->setText(QStringLiteral("1")); // port A on port-address 1
        form->Message->clear();
    }

    RdmPage& rdm() { return form->rdm(); }

    // Everything the tool has sent since the last call: at least `expected` datagrams
    // unless two seconds pass. The window's timers run meanwhile (paced requests go out).
    std::vector<QByteArray> Sent(std::size_t expected = 0) {
        std::vector<QByteArray> out;
        auto drain = [&] {
            while (far.hasPendingDatagrams()) {
                QByteArray d;
                d.resize(static_cast<qsizetype>(far.pendingDatagramSize()));
                far.readDatagram(d.data(), d.size());
                out.push_back(d);
            }
            return out.size() >= expected;
        };
        if (!QTest::qWaitFor(drain, 2000))
            drain();
        return out;
    }

    // True when nothing goes out for `ms` milliseconds (the window's timers running).
    bool NothingSent(int ms = 250) {
        QTest::qWait(ms);
        return Sent().empty();
    }

    std::vector<Request> SentRequests(std::size_t expected = 0) {
        std::vector<Request> out;
        for (const QByteArray& d : Sent(expected))
            out.push_back(ReadRequest(d));
        return out;
    }

    void Receive(const Bytes& datagram, const QString& from = QStringLiteral("192.168.1.20")) {
        form->NMUDP1DataReceived(datagram, from);
    }

    // Adds responders through an ArtTodData for port A, from a node on loopback (requests to
    // them are sent there).
    void List(const std::vector<std::uint64_t>& uids, std::uint16_t portAddress = 1) {
        Receive(TodData(1, portAddress, uids), QStringLiteral("127.0.0.1"));
    }

    // A node on loopback that outputs `portAddress`: requests to responders no ArtTodData
    // placed go there.
    void NodeOutputting(std::uint16_t portAddress) {
        Receive(OnePortNode({127, 0, 0, 1}, portAddress), QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->Message->toPlainText().contains(QStringLiteral("OpPollReply")); },
            2000));
        form->Message->clear();
    }

    // Receives a response as the answer to a request the tool sent: the matching request (same
    // UID, transaction number, command class and PID) is recorded as sent first.
    void ReceiveAnswer(const Bytes& response,
                       const QString& from = QStringLiteral("192.168.1.20")) {
        std::array<std::uint8_t, rdm::kArtRdmLength> request{};
        std::uint64_t source = 0;
        for (std::size_t i = 32; i < 38; ++i)
            source = (source << 8) | response.at(i);
        rdm::BeginRdmFrame(request, source, 1, response.at(38));
        rdm::WriteRdmCommand(request, static_cast<std::uint8_t>(response.at(43) - 1),
                             static_cast<std::uint16_t>(response.at(44) << 8 | response.at(45)),
                             {});
        rdm::FinishRdmFrame(request);
        rdm().SentRequests.Sent(request, rdm().clock());
        Receive(response, from);
    }

    QStringList Log() const {
        QStringList lines = form->Message->toPlainText().split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }

    QStringList Entries() const {
        QStringList items;
        for (int i = 0; i < form->ComboBox_UID->count(); ++i)
            items << form->ComboBox_UID->itemText(i);
        return items;
    }

    QTemporaryDir dir;
    QUdpSocket far;
    std::unique_ptr<TForm1> form;
    QStringList errors;
};

} // namespace rdmtest
