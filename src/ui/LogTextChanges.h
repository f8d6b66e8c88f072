#pragma once
// What changed in the message log's text since assistive technology was last told, as the
// insertions and removals a text box reports: lines appended at the end, and at the start the
// oldest lines dropped and the notice row put in or reworded. Reading this costs what changed,
// not the whole text, unless every line told of is gone.

#include "ui/LogLines.h"

#include <QString>

#include <vector>

struct TextChange {
    int position = 0;
    int removed = 0;  // characters removed at the position
    QString inserted; // then put in there
};

class LogTextChanges {
public:
    // The changes from the text last told of to this one, which is then the one told of.
    std::vector<TextChange> Since(const LogLines& lines, const QString& notice);
    // The text was cleared, and its lines are numbered anew.
    std::vector<TextChange> Cleared();
    // Nobody is being told: the next Since takes the text as it is and tells nothing.
    void Forget() { known_ = false; }

private:
    // A text of the log, as line numbers and positions since its last clear.
    struct Told {
        qint64 first = 0, end = 0; // line numbers
        qint64 firstStart = 0, endStart = 0;
        QString notice;
        int Length() const;
    };

    Told told_;
    bool known_ = true; // an empty box is what anybody sees first
};
