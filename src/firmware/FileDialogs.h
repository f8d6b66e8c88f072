#pragma once
// File dialogs behind a small interface, so tests can answer them.

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class QWidget;

class FileDialogs {
public:
    struct Request {
        QString filter{}; // as the layout writes it: "description|*.a;*.b" (pairs joined by '|')
        QString defaultExt{}; // save dialogs: the extension without its dot
        QString fileName{};   // save dialogs: the proposed name
    };

    virtual ~FileDialogs() = default;
    // The chosen files; empty when the user cancels.
    virtual QStringList Open(QWidget* parent, const Request& request) = 0;
    // The chosen file; empty when the user cancels.
    virtual QString Save(QWidget* parent, const Request& request) = 0;
};

// "fernwave*.wd|*.wd;*.bin" -> "fernwave*.wd (*.wd *.bin)"; several pairs are joined by ";;".
QString QtFileFilter(const QString& filter);

// `name`, with "." + defaultExt appended unless its extension is one of `accepted` (exact text).
QString WithDefaultExtension(const QString& name, const QString& defaultExt,
                             const QStringList& accepted);

class QtFileDialogs final : public FileDialogs {
public:
    QStringList Open(QWidget* parent, const Request& request) override;
    QString Save(QWidget* parent, const Request& request) override;
};

// Answers from a script, in order, and records what was asked. An empty answer (or no answer
// left) is a cancel.
class ScriptedFileDialogs final : public FileDialogs {
public:
    std::deque<QStringList> openAnswers;
    std::deque<QString> saveAnswers;
    std::vector<Request> openRequests;
    std::vector<Request> saveRequests;

    QStringList Open(QWidget* parent, const Request& request) override;
    QString Save(QWidget* parent, const Request& request) override;
};
