#include "app/InstallLayout.h"

#include <QDir>
#include <QFileInfo>

#ifndef NOVAGATE_SHARE_FROM_BIN
#define NOVAGATE_SHARE_FROM_BIN "../share/novagate"
#endif

InstallLayout FindInstallLayout(const QString& programDir) {
    const QDir beside(programDir);
    if (beside.exists(QStringLiteral("lang_en.ini")) ||
        beside.exists(QStringLiteral("lang_ch.ini")))
        return {programDir, false};
    const QString shared =
        QDir::cleanPath(beside.absoluteFilePath(QStringLiteral(NOVAGATE_SHARE_FROM_BIN)));
    if (QFileInfo(shared).isDir())
        return {shared, true};
    return {programDir, false};
}

QString FirstFolderHolding(const QStringList& folders, const QString& name) {
    for (const QString& folder : folders)
        if (QFileInfo(QDir(folder).filePath(name)).isFile())
            return folder;
    return {};
}
