// SIGTERM and SIGINT reach the GUI thread as an ordinary event, and the program ends on them
// as when its window is closed.

#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

TEST(TerminationSignals, EachSignalIsHandedToTheGuiThread) {
    std::vector<int> received;
    {
        TerminationSignals handler([&](int number) { received.push_back(number); });
        std::raise(SIGTERM);
        std::raise(SIGINT);
        EXPECT_TRUE(received.empty()) << "nothing runs inside the signal handler";
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 2000));
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
}

TEST(TerminationSignals, TheProgramEndsCleanlyOnSigterm) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../novagate");
    if (!QFile::exists(program))
        GTEST_SKIP() << "the program is not built beside the tests";
    QTemporaryDir work;
    QProcess process;
    process.setWorkingDirectory(work.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), work.path());
    process.setProcessEnvironment(environment);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(5000));
    // Up once the window's start-up is done; the show file is read last.
    QTest::qWait(1500);
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    process.terminate(); // SIGTERM
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("ended by signal 15"));
}
