#pragma once
// CPU time of the X server the benchmark draws on: under X a repaint costs twice, once in the
// program and once in the server that copies it onto its screen. The server is found from
// DISPLAY among the running processes (an X server started with ":N", as xvfb-run starts
// Xvfb); none on the offscreen platform.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <optional>

// The pid of the X server of DISPLAY, when the program draws through X.
inline std::optional<int> DisplayServerPid() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    QString display = qEnvironmentVariable("DISPLAY"); // ":99" or ":99.0"
    display = display.left(display.indexOf(QLatin1Char('.'), display.indexOf(QLatin1Char(':'))));
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : processes) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        const QString program = QString::fromLocal8Bit(args.value(0)).section(QLatin1Char('/'), -1);
        if (!program.startsWith(QLatin1String("X")))
            continue;
        for (const QByteArray& arg : args)
            if (QString::fromLocal8Bit(arg) == display)
                return pid.toInt();
    }
    return std::nullopt;
}

// Nanoseconds the process has run on a CPU, all its threads (scheduler statistics: exact,
// where the clock-tick counts of /proc/<pid>/stat are 10 ms coarse).
inline long long ProcessCpuNsOf(int pid) {
    long long total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}
