#include "ui/LogLines.h"

#include <algorithm>

LogLines::LogLines(int capacity) : capacity_(std::max(1, capacity)) {}

void LogLines::Append(QString line) {
    const qint64 start = written_;
    written_ += line.size() + 1;
    if (count_ < capacity_) { // not yet full: the ring has not wrapped, oldest_ is 0
        ring_.push_back({std::move(line), start});
        ++count_;
        return;
    }
    // Full: the newest takes the oldest's place.
    ring_[static_cast<std::size_t>(oldest_)] = {std::move(line), start};
    oldest_ = (oldest_ + 1) % capacity_;
    ++dropped_;
}

void LogLines::Clear() {
    // The storage goes too: a cleared log gives its memory back.
    std::vector<Line>().swap(ring_);
    oldest_ = 0;
    count_ = 0;
    dropped_ = 0;
    written_ = 0;
}

const QString& LogLines::At(qint64 number) const {
    static const QString none;
    const qint64 offset = number - dropped_;
    if (offset < 0 || offset >= count_)
        return none;
    return Kept(static_cast<int>(offset)).text;
}

qint64 LogLines::StartOf(qint64 number) const {
    const qint64 offset = number - dropped_;
    if (count_ == 0 || offset >= count_) // none kept, or past the newest
        return written_;
    return Kept(static_cast<int>(std::max<qint64>(0, offset))).start;
}

qint64 LogLines::NumberAt(qint64 position) const {
    if (count_ == 0)
        return EndNumber();
    // The last kept line starting at or before the position; starts grow with the number.
    int low = 0, high = count_ - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (Kept(middle).start <= position)
            low = middle;
        else
            high = middle - 1;
    }
    return dropped_ + low;
}
