#pragma once
// The real window watching a universe on the VIEW page with its own tick running, and
// simulated nodes on loopback that play consoles sending to it.

#include "common/TestWindow.h"

#include "app/TForm1.h"
#include "sim/DmxSource.h"
#include "sim/NodeSimulator.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <span>

class ConsoleFixture : public ::testing::Test {
protected:
    // `consoles` nodes, the page watching `universe`; shown on screen when `shown`.
    void StartConsoles(int consoles, std::uint16_t universe, bool shown = false) {
        form = std::make_unique<TForm1>(LoopbackOptions(dir));
        form->errorDisplay = [this](const QString& m) { errors << m; };
        port = form->endpoint()->LocalPort();
        sim::NodeSimulator::Options so;
        so.nodes = consoles;
        so.port = port;
        simulator = std::make_unique<sim::NodeSimulator>(so);
        QString error;
        ASSERT_TRUE(simulator->Start(&error)) << error.toStdString();
        form->Edit_viewuni->setText(QString::number(universe));
        form->PageControl1->setCurrentWidget(form->TabSheet4);
        if (shown) {
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        }
        ASSERT_TRUE(form->CreateTimer());
    }
    void TearDown() override {
        if (form)
            form->DestroyTimer();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
    // One ArtDmx from console `node`, on its way; nothing waits for it.
    void ConsoleSends(int node, std::uint16_t universe, std::span<const std::uint8_t> levels) {
        sim::SendArtDmx(simulator->node(node), universe, levels, QHostAddress::LocalHost, port);
    }

    QTemporaryDir dir;
    QStringList errors;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<sim::NodeSimulator> simulator;
    std::uint16_t port = 0;
};
