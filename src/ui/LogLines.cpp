#include "ui/LogLines.h"

#include <algorithm>

LogLines::LogLines(int capacity) : capacity_(std::max(1, capacity)) {}

void LogLines::Append(QString line) {
    if (count_ < capacity_) { // not yet full: the ring has not wrapped, oldest_ is 0
        ring_.push_back(std::move(line));
        ++count_;
        return;
    }
    // Full: the newest takes the oldest's place.
    ring_[static_cast<std::size_t>(oldest_)] = std::move(line);
    oldest_ = (oldest_ + 1) % capacity_;
    ++dropped_;
}

void LogLines::Clear() {
    // The storage goes too: a cleared log gives its memory back.
    std::vector<QString>().swap(ring_);
    oldest_ = 0;
    count_ = 0;
    dropped_ = 0;
}

const QString& LogLines::At(qint64 number) const {
    static const QString none;
    const qint64 offset = number - dropped_;
    if (offset < 0 || offset >= count_)
        return none;
    return ring_[static_cast<std::size_t>((oldest_ + offset) % capacity_)];
}
