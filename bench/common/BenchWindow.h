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
    return o;
}

inline std::unique_ptr<TForm1> MakeBenchWindow(const QTemporaryDir& dir) {
    auto form = std::make_unique<TForm1>(BenchWindowOptions(dir));
    form->errorDisplay = [](const QString&) {};
    return form;
}
