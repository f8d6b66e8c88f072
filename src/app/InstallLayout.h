#pragma once
// Where the files shipped with the program (language files, pictures) are found. Run from its
// build folder they sit beside the program; installed, the program is in <prefix>/bin and they
// are in <prefix>/share/novagate, and the settings are then kept per user, never beside the
// program (a folder shared by every user, writable when the tool runs as root).

#include <QString>
#include <QStringList>

struct InstallLayout {
    QString shippedDir; // language files and pictures
    bool installed = false;
};

// Beside the program when a language file is there or when there is no shared folder to go
// to; otherwise the shared data folder relative to the program's folder.
InstallLayout FindInstallLayout(const QString& programDir);

// The first of the folders that holds a file of that name; empty when none does.
QString FirstFolderHolding(const QStringList& folders, const QString& name);
