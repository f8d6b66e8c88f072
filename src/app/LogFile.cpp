#include "app/LogFile.h"

#include <QDir>

namespace {

QString Numbered(const QString& path, int n) {
    return n == 0 ? path : path + QLatin1Char('.') + QString::number(n);
}

} // namespace

QString LogFile::DefaultFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(base).filePath(QStringLiteral("novagate"));
}

LogFile::LogFile(QString folder, qint64 rotateBytes)
    : folder_(std::move(folder)), rotateBytes_(rotateBytes) {}

QString LogFile::Path() const {
    return QDir(folder_).filePath(QLatin1String(kFileName));
}

bool LogFile::Open(QString* error) {
    if (!QDir().mkpath(folder_)) {
        if (error)
            *error = QStringLiteral("the folder %1 could not be created").arg(folder_);
        return false;
    }
    file_.setFileName(Path());
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file_.errorString();
        return false;
    }
    size_ = file_.size();
    return true;
}

void LogFile::Append(const QString& line) {
    if (!file_.isOpen())
        return;
    // The encoding leaves room behind the text: the line end needs no second copy.
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    if (size_ > 0 && size_ + bytes.size() > rotateBytes_)
        Rotate();
    if (file_.write(bytes) == bytes.size())
        size_ += bytes.size();
}

void LogFile::Flush() {
    if (file_.isOpen())
        file_.flush();
}

void LogFile::Rotate() {
    file_.close();
    const QString path = Path();
    QFile::remove(Numbered(path, kFilesKept - 1));
    for (int n = kFilesKept - 2; n >= 0; --n)
        QFile::rename(Numbered(path, n), Numbered(path, n + 1));
    // A file that cannot be reopened ends the file log; the screen log goes on.
    file_.open(QIODevice::WriteOnly | QIODevice::Append);
    size_ = 0;
}
