#include "firmware/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        entries << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString WithDefaultExtension(const QString& name, const QString& defaultExt,
                             const QStringList& accepted) {
    const QString fileName = QFileInfo(name).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    if (!extension.isEmpty() && accepted.contains(extension))
        return name;
    return name + QLatin1Char('.') + defaultExt;
}

QStringList QtFileDialogs::Open(QWidget* parent, const Request& request) {
    const QString name =
        QFileDialog::getOpenFileName(parent, QString(), QString(), QtFileFilter(request.filter));
    return name.isEmpty() ? QStringList() : QStringList{name};
}

QString QtFileDialogs::Save(QWidget* parent, const Request& request) {
    QFileDialog dialog(parent, QString(), QString(), QtFileFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultExt);
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QStringList ScriptedFileDialogs::Open(QWidget*, const Request& request) {
    openRequests.push_back(request);
    if (openAnswers.empty())
        return {};
    QStringList answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

QString ScriptedFileDialogs::Save(QWidget*, const Request& request) {
    saveRequests.push_back(request);
    if (saveAnswers.empty())
        return {};
    QString answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}
