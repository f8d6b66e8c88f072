#pragma once
// The lines of the on-screen log: the newest `capacity` lines in a ring, so a line appended
// past the limit costs what one appended before it costs and the memory stays flat. Lines are
// numbered from the last clear on; the dropped ones keep their numbers, so a selection or a
// scroll position held as line numbers stays on its lines while older ones go.

#include <QString>

#include <vector>

class LogLines {
public:
    explicit LogLines(int capacity);

    int Capacity() const { return capacity_; }
    int Count() const { return count_; }
    qint64 Dropped() const { return dropped_; } // since the last Clear
    qint64 FirstNumber() const { return dropped_; }
    qint64 EndNumber() const { return dropped_ + count_; } // one past the newest

    void Append(QString line); // one line: the caller splits at '\n'
    void Clear();

    // The kept line of that number (FirstNumber() .. EndNumber() - 1); empty for any other.
    const QString& At(qint64 number) const;

    // Positions in the text of every line since the last clear, each ended by one '\n', so a
    // place in the kept lines is found without joining them. StartOf gives where a line
    // begins, clamped to the kept ones; StartOf(EndNumber()) is Written().
    qint64 Written() const { return written_; }
    qint64 StartOf(qint64 number) const;
    // The kept line whose text or ending '\n' holds that position; the first or the newest
    // kept line for a position before or past them, EndNumber() with none kept.
    qint64 NumberAt(qint64 position) const;

private:
    struct Line {
        QString text;
        qint64 start; // as StartOf gives it
    };
    const Line& Kept(int offset) const { // 0 is the oldest kept line
        return ring_[static_cast<std::size_t>((oldest_ + offset) % capacity_)];
    }

    int capacity_;
    std::vector<Line> ring_; // grows up to capacity_, then wraps
    int oldest_ = 0;         // index in ring_ of the oldest kept line
    int count_ = 0;
    qint64 dropped_ = 0;
    qint64 written_ = 0;
};
