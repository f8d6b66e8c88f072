/*
 * Builds the real TForm1 sending to loopback and a two-node NodeSimulator on the port it sends to,
 * with RDM responders installed behind the nodes. A test calls StartNetwork first, then finds
 * responders by UID and inspects the log. Errors the window would display are collected in errors
 * instead.
 */
#pragma once
// The real window against two simulated nodes on loopback with RDM responders behind their
// ports, both port A lines on universe 0.

#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "rdm/RdmPage.h"
#include "sim/NodeSimulator.h"
#include "sim/RdmNodeBus.h"
#include "ui/LogView.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class RdmNetworkFixture : public ::testing::Test {
protected:
    void StartNetwork(const sim::RdmSimOptions& responders) {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TForm1>(LoopbackOptions(dir));
        form->errorDisplay = [this](const QString& m) { errors << m; };
        const std::uint16_t port = SendToLoopbackNodes(*form);
        ASSERT_NE(port, 0);
        // Two-millisecond gaps keep the paced page and patch requests quick.
        form->rdm().pagePacer.gapMs = 2;
        form->rdm().patchPacer.gapMs = 2;

        sim::NodeSimulator::Options s;
        s.nodes = 2;
        s.port = port;
        simulator = std::make_unique<sim::NodeSimulator>(s);
        sim::InstallRdmResponders(*simulator, responders);
        QString error;
        ASSERT_TRUE(simulator->Start(&error)) << error.toStdString();
        simulator->node(1).state().subSwitch = 0; // both port A lines on universe 0
    }

    sim::RdmResponder& Responder(std::uint64_t uid) {
        for (int k = 0; k < simulator->NodeCount(); ++k)
            if (sim::RdmResponder* r = simulator->node(k).Extension<sim::RdmNodeBus>().Find(uid))
                return *r;
        // On a miss the failure is recorded and a shared static responder is returned, so the
        // caller still gets a valid reference.
        ADD_FAILURE() << "no responder " << std::hex << uid;
        static sim::RdmResponder none;
        return none;
    }

    int LogCount(const QString& part) const {
        // Counts every occurrence across the whole log text, so two matches on one line count
        // twice.
        return static_cast<int>(form->Message->toPlainText().count(part));
    }

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<sim::NodeSimulator> simulator;
    QStringList errors;
};
