// Writing universes through the real window to nodes that report one port per ArtPollReply:
// each port is written through its own bind, with its own Net and Sub-Net, and the page shows
// what the node reports.

#include "StandardNodesFixture.h"

#include "sim/ArtNetNodeBehaviour.h"

namespace {

using sim::wire::kOpAddress;
using standardnodes::StandardNodes;

class StandardNodeAddressing : public StandardNodes {
protected:
    void Write() { QTest::mouseClick(form->SpeedButton25, Qt::LeftButton); }
    std::array<std::uint16_t, 4> SimUniverses(int node) {
        std::array<std::uint16_t, 4> u{};
        for (int p = 0; p < 4; ++p)
            u[static_cast<std::size_t>(p)] = simulator->node(node).state().PortAddress(p);
        return u;
    }
    // As a technician types it: the whole box replaced, key by key.
    void Type(int port, const QString& text) {
        QLineEdit* box = form->Edit_Universe[static_cast<std::size_t>(port)];
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    bool Unconfirmed(int port) const {
        return form->Edit_Universe[static_cast<std::size_t>(port)]->font().italic();
    }
};

TEST_F(StandardNodeAddressing, PortCAloneReAddressedChangesOnlyBind3) {
    SearchNodes();
    SelectNode(0);
    Type(2, QStringLiteral("9"));
    EXPECT_TRUE(Unconfirmed(2)) << "typed, not yet reported";
    EXPECT_FALSE(Unconfirmed(1));
    Write();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SimUniverses(0)[2] == 9; }, 3000))
        << form->Message->toPlainText().right(1000).toStdString();
    QTest::qWait(100);
    EXPECT_EQ(SimUniverses(0), (std::array<std::uint16_t, 4>{0, 1, 9, 3}));
    EXPECT_EQ(Handled(0, kOpAddress), 1) << "one ArtAddress, for bind 3 only";
    EXPECT_EQ(simulator->node(0).state().swIn, simulator->node(0).factory().swIn)
        << "SwIn is never changed by a write of output universes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Unconfirmed(2); }, 3000)) << "the node confirmed";
    EXPECT_EQ(Universes(), (QStringList{"0", "1", "9", "3"}));
    EXPECT_EQ(LogCount(QStringLiteral("kept universe")), 0);
}

TEST_F(StandardNodeAddressing, FourPortsInFourSubNetsAllTakeTheirUniverseAndFindUsesEach) {
    SearchNodes();
    SelectNode(1);
    const QStringList typed = {"21", "38", "263", "568"};
    for (int p = 0; p < 4; ++p)
        Type(p, typed[p]);
    EXPECT_EQ(Universes(), typed) << "each port's box keeps its own Net and Sub-Net";
    Write();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return SimUniverses(1) == std::array<std::uint16_t, 4>{21, 38, 263, 568};
        },
        3000))
        << form->Message->toPlainText().right(1000).toStdString();
    EXPECT_EQ(Handled(1, kOpAddress), 4) << "one ArtAddress per bind";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Universes() == typed && !Unconfirmed(3); }, 3000))
        << Universes().join(QLatin1Char(' ')).toStdString();

    // "Find" on port B, then D, lists that port's responders.
    EXPECT_EQ(Find(1, 4),
              (std::set<std::uint64_t>{Uid(1, 1, 0), Uid(1, 1, 1), Uid(1, 1, 2), Uid(1, 1, 3)}));
    EXPECT_EQ(Find(3, 4),
              (std::set<std::uint64_t>{Uid(1, 3, 0), Uid(1, 3, 1), Uid(1, 3, 2), Uid(1, 3, 3)}));
}

TEST_F(StandardNodeAddressing, APortTheNodeKeptIsSaidAndTheNextReplyShowsWhatItHas) {
    // Node 1 answers ArtAddress with its replies but changes nothing.
    simulator->node(0).OnOpcode(kOpAddress, [](sim::SimNode& n, const sim::SimNode::Datagram& d) {
        sim::SendPollReplies(n, d.from);
    });
    SearchNodes();
    SelectNode(0);
    Type(2, QStringLiteral("9"));
    Write();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return LogCount(QStringLiteral("Port C of 127.0.0.2 kept universe 2 (asked 9)")) == 1;
        },
        3000))
        << form->Message->toPlainText().right(1000).toStdString();
    EXPECT_EQ(Universes(), (QStringList{"0", "1", "2", "3"})) << "the page shows the node";

    // A typed universe is replaced by the next search's reply, so Find asks what the node has.
    Type(1, QStringLiteral("77"));
    EXPECT_TRUE(Unconfirmed(1));
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Universes()[1] == QStringLiteral("1"); }, 3000));
    EXPECT_FALSE(Unconfirmed(1));
}

TEST_F(StandardNodeAddressing, ADeviceWithoutPortsIsListedButNeverWritten) {
    // Node 3 turns into a console that reports no ports.
    simulator->node(2).OnOpcode(
        sim::wire::kOpPoll, [](sim::SimNode& n, const sim::SimNode::Datagram& d) {
            std::vector<std::uint8_t> reply = sim::BuildPollReply(n.state());
            reply[173] = 0; // NumPortsLo
            reply[200] = 1; // Style: a console
            n.Reply(reply, d.from, n.simulator().port());
        });
    SearchNodes();
    // Named as the language in use names Style 1, or in English without a language file.
    QString console =
        form->Text(QStringLiteral("NodeStyles"), QString()).split(QLatin1Char('|')).value(1);
    if (console.isEmpty())
        console = QStringLiteral("console");
    EXPECT_TRUE(form->TreeView1->topLevelItem(2)->text(0).endsWith(QLatin1Char('(') + console +
                                                                   QLatin1Char(')')))
        << form->TreeView1->topLevelItem(2)->text(0).toStdString();
    SelectNode(2);
    Type(0, QStringLiteral("5"));
    Write();
    QTest::qWait(100);
    EXPECT_EQ(Handled(2, kOpAddress), 0);
    EXPECT_EQ(LogCount(QStringLiteral("127.0.0.4 is a ") + console +
                       QStringLiteral(", not a node with ports to address")),
              1);
}

} // namespace
