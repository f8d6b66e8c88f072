// The programs' own options answer on standard output and end without needing a display.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
};

// Paths are taken from the folder above the test program's own folder, e.g. tools/novagate-sim.
QString Built(const QString& relativePath) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../") + relativePath;
}

ProgramRun RunWithoutDisplay(const QString& relativePath, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these removed the child has no display to connect to, so a program that needed one
    // would fail here rather than pass by chance.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    process.start(Built(relativePath), args);
    // A timeout or a crash gives the default run (exit code -1, empty output), which fails the
    // checks below.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return ProgramRun{};
    return ProgramRun{process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput())};
}

TEST(CommandLine, HelpAndVersionPrintAndExitWithoutADisplay) {
    // The whole test is skipped unless both programs exist.
    for (const char* program : {"novagate", "tools/novagate-sim"})
        if (!QFileInfo::exists(Built(QLatin1String(program))))
            GTEST_SKIP() << program << " is not built beside the tests";
    // The output must be one line: the program name, three dot-separated numbers and a newline.
    const QRegularExpression version(QStringLiteral("^novagate \\d+\\.\\d+\\.\\d+\n$"));
    // Checked with the long option alone, and with a platform plugin given before the short
    // option.
    for (const QStringList& args : {QStringList{"--version"}, {"-platform", "offscreen", "-v"}}) {
        const ProgramRun run = RunWithoutDisplay(QStringLiteral("novagate"), args);
        EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(version.match(run.out).hasMatch()) << run.out.toStdString();
    }

    struct Case {
        QString program;
        QStringList args;
        QStringList mentions;
    };
    const Case cases[] = {
        {"novagate",
         {"--help"},
         {"--version", "--help", "~/.config/novagate/", "share/novagate", "offscreen"}},
        {"tools/novagate-sim",
         {"--help"},
         {"--nodes", "--port", "--first-address", "--per-port", "--delay-ms", "--jitter-ms",
          "--drop", "--seed", "--rdm", "--rdm-ports", "--quiet", "--serial", "status"}},
    };
    for (const Case& c : cases) {
        const std::string name = (c.program + ' ' + c.args.join(' ')).toStdString();
        const ProgramRun run = RunWithoutDisplay(c.program, c.args);
        EXPECT_EQ(run.exitCode, 0) << name;
        // Each expected option or path must appear somewhere in the help text; their order is not
        // checked.
        for (const QString& mention : c.mentions)
            EXPECT_TRUE(run.out.contains(mention))
                << name << " does not print " << mention.toStdString() << ":\n"
                << run.out.toStdString();
    }
}

} // namespace
