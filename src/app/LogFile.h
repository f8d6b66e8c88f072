#pragma once
// The log file beside the on-screen log: every line, in a folder of the user's state
// directory, rotated by size so it never grows past a few tens of megabytes.

#include <QFile>
#include <QString>

class LogFile {
public:
    static constexpr qint64 kRotateBytes = 10 * 1024 * 1024;
    static constexpr int kFilesKept = 5; // novagate.log and novagate.log.1 .. .4
    static constexpr const char* kFileName = "novagate.log";

    // $XDG_STATE_HOME/novagate, or ~/.local/state/novagate when that is unset or relative.
    static QString DefaultFolder();

    explicit LogFile(QString folder, qint64 rotateBytes = kRotateBytes);

    // Creates the folder and opens the file for appending; false and the reason on failure.
    bool Open(QString* error);
    bool IsOpen() const { return file_.isOpen(); }
    QString Path() const;
    void Append(const QString& line);
    void Flush();

private:
    void Rotate();

    QString folder_;
    qint64 rotateBytes_;
    QFile file_;
    qint64 size_ = 0; // kept here: asking the file would flush its buffer for every line
};
