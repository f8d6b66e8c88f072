// The real window against a simulator that mixes both kinds of node: nodes 1 and 2 play strict
// Art-Net 4 nodes (one ArtPollReply per port, ArtTodRequest only, ArtTodData with Port 1 per
// bind, broadcast), node 3 a NOVAGATE node; four responders behind each of the four ports.

#include "StandardNodesFixture.h"

namespace {

using sim::wire::kOpRdm;
using sim::wire::kOpTodControl;
using sim::wire::kOpTodRequest;
using standardnodes::StandardNodes;

// Nodes are numbered from 0 here, and node k outputs universe 16·k + p on port p. For node 2 that
// gives 32 to 35.
TEST_F(StandardNodes, SearchListsEveryNodeWithItsFourUniverses) {
    SearchNodes();
    const QStringList expected[] = {
        {"0", "1", "2", "3"}, {"16", "17", "18", "19"}, {"32", "33", "34", "35"}};
    for (int node = 0; node < 3; ++node) {
        SelectNode(node);
        EXPECT_EQ(Universes(), expected[node]) << "node " << node + 1;
    }
    // Then Find on port C of the standard node chosen lists that port's responders.
    SelectNode(1);
    // Node 1, port C is universe 18, so Find must add exactly that port's four default responders
    // and none from the other three ports.
    const std::set<std::uint64_t> want = {Uid(1, 2, 0), Uid(1, 2, 1), Uid(1, 2, 2), Uid(1, 2, 3)};
    EXPECT_EQ(Find(2, 4), want);
}

// Node 0 and node 1 are the standard nodes; the boxes are filled as typed rather than from a
// search.
TEST_F(StandardNodes, FindOnEachPortListsThatPortsRespondersFromBothKindsOfNode) {
    for (int node = 0; node < 2; ++node) {
        UseNode(node);
        for (int port = 0; port < 4; ++port) {
            const std::set<std::uint64_t> want = {Uid(node, port, 0), Uid(node, port, 1),
                                                  Uid(node, port, 2), Uid(node, port, 3)};
            EXPECT_EQ(Find(port, 4), want) << "node " << node + 1 << " port " << port;
            // The newest row records the Port-Address it was found on. For node 1, port 3 that is
            // 16·1 + 3 = 19, which shows the answer came through the right bind.
            const rdm::UidRow& last = form->rdm().RdmUidList.rows[form->rdm().RdmUidList.count - 1];
            EXPECT_EQ(last.PortAddress, 16 * node + port);
        }
    }
    // Each Find flushes the four universes of the node; a standard node then discovers and
    // sends its table, so no ArtTodRequest is needed.
    EXPECT_EQ(LogCount(QStringLiteral("ArtTodRequest sent")), 0);
    // Only node 0 is checked here, but the log count above covers every request the tool sent.
    EXPECT_EQ(Handled(0, kOpTodRequest), 0);

    // The NOVAGATE node answers its ArtTodControl at once: no ArtTodRequest follows either.
    UseNode(2);
    // Baseline taken before the Find, because earlier searches or Finds may already have sent
    // ArtTodControl to node 2.
    const int controls = Handled(2, kOpTodControl);
    const std::set<std::uint64_t> want = {Uid(2, 1, 0), Uid(2, 1, 1), Uid(2, 1, 2), Uid(2, 1, 3)};
    EXPECT_EQ(Find(1, 4), want);
    // Find flushes all four universes of the node and sends two controls for each. That makes 4 ×
    // 2 = 8, even though port B's responders are the only ones expected as new rows.
    EXPECT_EQ(Handled(2, kOpTodControl), controls + 8) << "AtcNone and AtcFlush per universe";
    EXPECT_EQ(Handled(2, kOpTodRequest), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(StandardNodes, ANodeAnsweringBothRequestsListsEachResponderOnce) {
    UseNode(2); // NOVAGATE: it answers AtcNone and AtcFlush alike
    form->ComboBox_Port->setCurrentIndex(3);
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    // Waiting for the second receipt ensures the duplicate table has been processed before the
    // count is checked.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return LogCount(QStringLiteral("Receive from IP127.0.0.4 Universe:35")) == 2; },
        3000));
    const std::set<std::uint64_t> want = {Uid(2, 3, 0), Uid(2, 3, 1), Uid(2, 3, 2), Uid(2, 3, 3)};
    // Four rows and four combo entries, not eight: a repeated UID must not add a second row.
    ASSERT_EQ(form->rdm().RdmUidList.count, 4u);
    std::set<std::uint64_t> listed;
    for (std::size_t i = 0; i < 4; ++i)
        listed.insert(form->rdm().RdmUidList.rows[i].Uid);
    EXPECT_EQ(listed, want);
    EXPECT_EQ(form->ComboBox_UID->count(), 4);
}

TEST_F(StandardNodes, AResponderPluggedInAfterTheFirstFindAppearsAfterTheNextFind) {
    SearchNodes();
    SelectNode(1);
    const std::set<std::uint64_t> first = {Uid(1, 2, 0), Uid(1, 2, 1), Uid(1, 2, 2), Uid(1, 2, 3)};
    EXPECT_EQ(Find(2, 4), first);
    // Adds a fifth responder, index 4, on node 1, port C behind a table that already holds the
    // first four.
    ASSERT_TRUE(sim::PlugResponder(*simulator, 1, 2, 4));
    // Only a new discovery finds it: the node's table is what its last discovery found.
    EXPECT_EQ(Find(2, 1), std::set<std::uint64_t>{Uid(1, 2, 4)});
    // The node rediscovers after the flush and sends its table on its own, so no ArtTodRequest is
    // needed.
    EXPECT_EQ(Handled(1, kOpTodRequest), 0) << "the flush's own table was enough";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(StandardNodes, AResponderUnpluggedDisappearsWithTheNextWholeTable) {
    UseNode(1);
    Find(2, 4);
    // Port C of node 1. Erasing index 1 unplugs Uid(1, 2, 1) from the simulated bus.
    auto& port = simulator->node(1).Extension<sim::RdmNodeBus>().ports[2];
    const std::uint64_t gone = port[1].uid;
    port.erase(port.begin() + 1);
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    // After the count first reaches 3, the short wait and the recheck make sure no late table
    // brings the removed UID back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->rdm().RdmUidList.count == 3; }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(form->rdm().RdmUidList.count, 3u);
    // RdmUidList.Find returns a negative value for a UID it does not hold.
    EXPECT_LT(form->rdm().RdmUidList.Find(gone), 0);
    EXPECT_EQ(form->ComboBox_UID->count(), 3);
    EXPECT_EQ(LogCount(QStringLiteral("is no longer in the table of 127.0.0.3")), 1);
}

TEST_F(StandardNodes, AStartAddressBehindAckTimerAndAnAnswerInPartsReachThePage) {
    UseNode(1);
    Find(2, 4);
    const std::uint64_t uid = Uid(1, 2, 1);
    // Set before the UID is chosen, so the read that the activation starts meets both behaviours.
    sim::RdmResponder& responder = *simulator->node(1).Extension<sim::RdmNodeBus>().Find(uid);
    responder.timedGets = {0x0060};    // DEVICE_INFO comes through the queue
    responder.overflowGets = {0x0080}; // the model description in two parts
    const int row = form->rdm().RdmUidList.Find(uid);
    ASSERT_GE(row, 0);
    form->ComboBox_UID->setCurrentIndex(row);
    emit form->ComboBox_UID->activated(row);
    // The longer timeout allows for the extra round trips that the queued answer needs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->Edit_address->text() == QString::number(responder.startAddress); },
        5000))
        << form->Message->toPlainText().right(1500).toStdString();
    EXPECT_EQ(LogCount(QStringLiteral("ACK_TIMER from ")), 1);
    // The start address only reaches the page once the queued answer has been collected, so the
    // queue must be empty by now.
    EXPECT_TRUE(responder.queue.empty());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return form->Edit_Model->text() == QString::fromStdString(responder.modelDescription);
        },
        3000));
    ExpectNoArtRdmRefused();
}

// The window's clock is the fixture's `now`. Each step moves it one second, and the timeout
// handler then logs its progress out of the 3 s discovery time.
TEST_F(StandardNodes, ProgressIsShownWhileTheNodesDiscover) {
    UseNode(1);
    form->ComboBox_Port->setCurrentIndex(2);
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    for (int second = 1; second <= 2; ++second) {
        now += std::chrono::seconds(1);
        form->rdm().TodAnswerTimeout();
        EXPECT_EQ(LogCount(QStringLiteral("RDM discovery: %1 s of 3").arg(second)), 1);
    }
    // The simulated node finishes discovering after kDiscoveryMs of real time, so the rows arrive
    // without the clock reaching 3 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->rdm().RdmUidList.count == 4; }, 3000));
}

TEST_F(StandardNodes, ReadWriteAndIdentifyReachTheRightResponderByUnicast) {
    UseNode(1);
    Find(2, 4); // node 2, port C
    UseNode(2);
    Find(3, 4); // node 3 (NOVAGATE), port D
    const std::uint64_t standardUid = Uid(1, 2, 1);
    const std::uint64_t novagateUid = Uid(2, 3, 2);

    std::set<std::uint64_t> written;
    // `written` grows across both iterations. On the second pass both UIDs are excluded from the
    // unchanged-responder check, because the first one keeps the address 300 written to it.
    for (const std::uint64_t uid : {standardUid, novagateUid}) {
        written.insert(uid);
        const int node = uid == standardUid ? 1 : 2;
        sim::RdmResponder& responder =
            *simulator->node(node).Extension<sim::RdmNodeBus>().Find(uid);
        int row = -1;
        for (std::size_t i = 0; i < form->rdm().RdmUidList.count; ++i)
            if (form->rdm().RdmUidList.rows[i].Uid == uid)
                row = static_cast<int>(i);
        ASSERT_GE(row, 0);
        // The previous responder's requests (its read's descriptions) are all out and answered
        // before this responder's count starts.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->rdm().pagePacer.Busy(); }, 10000));
        QTest::qWait(100);
        std::array<int, 3> rdmBefore{};
        for (int k = 0; k < 3; ++k)
            rdmBefore[static_cast<std::size_t>(k)] = Handled(k, kOpRdm);

        form->ComboBox_UID->setCurrentIndex(row);
        emit form->ComboBox_UID->activated(row);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return form->Edit_DeviceName->text() ==
                       QString::fromStdString(responder.deviceLabel);
            },
            3000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->Edit_address->text() == QString::number(responder.startAddress); },
            3000));

        // Writes the start address with SpeedButton9. Identify is then switched on and off again,
        // so each responder is left with identify cleared.
        form->Edit_address->setText(QStringLiteral("300"));
        QTest::mouseClick(form->SpeedButton9, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return responder.startAddress == 300; }, 3000));
        QTest::mouseClick(form->BitBtn_Identify, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return responder.identify; }, 3000));
        QTest::mouseClick(form->BitBtn_Identify, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !responder.identify; }, 3000));

        // Every ArtRdm must have reached only the node that holds the UID: each request is unicast
        // to that node.
        for (int k = 0; k < 3; ++k) {
            const int got = Handled(k, kOpRdm) - rdmBefore[static_cast<std::size_t>(k)];
            if (k == node) {
                EXPECT_GT(got, 0) << "read, write and identify";
            } else {
                EXPECT_EQ(got, 0) << "node " << k + 1 << " heard an ArtRdm for node " << node + 1;
            }
        }
        // No other responder on the network changed.
        for (int k = 0; k < 3; ++k)
            for (int p = 0; p < 4; ++p) {
                const auto& port = simulator->node(k)
                                       .Extension<sim::RdmNodeBus>()
                                       .ports[static_cast<std::size_t>(p)];
                for (std::size_t i = 0; i < port.size(); ++i)
                    if (!written.count(port[i].uid)) {
                        EXPECT_FALSE(port[i].identify);
                        // Unwritten responders must still hold the start address of their default
                        // definition.
                        EXPECT_EQ(port[i].startAddress,
                                  sim::DefaultRdmResponder(k, p, static_cast<int>(i)).startAddress);
                    }
            }
    }
    EXPECT_EQ(LogCount(QStringLiteral("Ignored datagram")), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    ExpectNoArtRdmRefused();
}

TEST_F(StandardNodes, AResponderFromALoadedListIsAskedThroughTheNodeOfItsUniverseNeverByBroadcast) {
    const std::uint64_t uid = Uid(1, 2, 1); // node 2, port C: universe 18
    const sim::RdmResponder& responder = *simulator->node(1).Extension<sim::RdmNodeBus>().Find(uid);
    // Rows taken from a patch list carry the UID's universe (18 here) but no node address.
    const patch::PatchRow rows[] = {{uid, 0, 8, 18}};
    form->rdm().TakeLoadedList(rows);
    const auto read = [&] {
        form->ComboBox_UID->setCurrentIndex(0);
        emit form->ComboBox_UID->activated(0);
    };

    // Before any search the window knows no node for universe 18. The read is only logged, and the
    // loop below confirms that no ArtRdm went anywhere, broadcast included.
    read(); // no node known yet: nothing to send it to
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return LogCount(QStringLiteral("No node known for UID ") +
                            QString::fromStdString(rdm::UidHex(uid))) > 0;
        },
        3000));
    QTest::qWait(100);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Handled(k, kOpRdm), 0) << "node " << k + 1;

    SearchNodes();
    // After the search, universe 18 maps to node 1, whose port C outputs it, so the read reaches
    // that node alone.
    read();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return form->Edit_DeviceName->text() == QString::fromStdString(responder.deviceLabel);
        },
        3000))
        << form->Message->toPlainText().right(1500).toStdString();
    EXPECT_GT(Handled(1, kOpRdm), 0);
    EXPECT_EQ(Handled(0, kOpRdm), 0) << "only the node that outputs universe 18";
    EXPECT_EQ(Handled(2, kOpRdm), 0);
    ExpectNoArtRdmRefused();
}

} // namespace
