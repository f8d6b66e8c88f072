#pragma once
// A main window for a benchmark: any free UDP port, files in `dir`, no tick, errors dropped.

#include "app/TForm1.h"

#include <QTemporaryDir>

#include <memory>

inline TForm1::Options BenchWindowOptions(const QTemporaryDir& dir) {
    TForm1::Options o;
    o.localPort = 0;
    o.programDir = o.dataDir = dir.path();
    o.userConfigDir = dir.filePath(QStringLiteral("user"));
    o.logDir = dir.filePath(QStringLiteral("log"));
    o.startTick = false;
    // Loopback only, to the window's own port: a benchmark never sends onto a real network.
    o.remotePort = 0;
    o.adapters = std::vector<net::AdapterAddress>{{"127.0.0.1", "255.0.0.0", true, true}};
    return o;
}

inline std::unique_ptr<TForm1> MakeBenchWindow(const QTemporaryDir& dir) {
    auto form = std::make_unique<TForm1>(BenchWindowOptions(dir));
    form->errorDisplay = [](const QString&) {};
    return form;
}
