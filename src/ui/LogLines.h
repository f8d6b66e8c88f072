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

private:
    int capacity_;
    std::vector<QString> ring_; // grows up to capacity_, then wraps
    int oldest_ = 0;            // index in ring_ of the oldest kept line
    int count_ = 0;
    qint64 dropped_ = 0;
};
