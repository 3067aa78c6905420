// A record of a host's events that keeps only the most recent ones, so that a run as long as
// anyone likes (a demo looping boxes, a soak run, a fuzz target calling the host millions of
// times) holds the same memory at its end as after its first few thousand events.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace kestu {

template <class T>
class RecentRecords {
public:
    // Keeps at least the last `keep` entries and never more than twice as many: the oldest are
    // dropped in one go when the record reaches twice `keep`, so adding stays cheap.
    explicit RecentRecords(size_t keep) : keep_(keep < 1 ? 1 : keep) {}

    void Add(T entry) {
        if (entries_.size() >= 2 * keep_) {
            const size_t drop = entries_.size() - keep_ + 1;
            entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
            dropped_ += drop;
        }
        entries_.push_back(std::move(entry));
    }

    // The entries kept, oldest first.
    const std::vector<T>& Kept() const { return entries_; }
    // Every entry ever added, kept or dropped.
    size_t Total() const { return dropped_ + entries_.size(); }
    size_t Capacity() const { return 2 * keep_; }

private:
    size_t keep_;
    size_t dropped_ = 0;
    std::vector<T> entries_;
};

}  // namespace kestu
