/*
 * Writes an export through files::SafeSave and logs the outcome with the path.
 */
#include "dmx/ExportFile.h"

#include "files/SafeSave.h"
#include "ui/PageHost.h"

#include <QFileInfo>

bool WriteExport(PageHost& host, const QString& path, std::string_view text) {
    // SafeSave reports failure as a non-empty text, which goes into the log in the local encoding.
    const std::string error = files::SafeSave(QFileInfo(path).filesystemAbsoluteFilePath(), text);
    if (!error.empty()) {
        host.Log(QStringLiteral("Export to %1 failed: %2")
                     .arg(path, QString::fromLocal8Bit(error.c_str())));
        return false;
    }
    host.Log(QStringLiteral("Exported to ") + path);
    return true;
}
