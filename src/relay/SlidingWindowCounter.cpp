/*
 * Keeps a queue of event times per key, oldest first, and trims expired ones from the front
 * whenever a key is counted, added to or pruned.
 */
#include "relay/SlidingWindowCounter.h"

namespace bramble {

void SlidingWindowCounter::Expire(std::deque<uint64_t>& times, uint64_t nowMs) const {
    // The end is exclusive: with a 1000 ms window, an event at 500 counts at 1499 and is gone at
    // 1500.
    while (!times.empty() && nowMs - times.front() >= windowMs_)
        times.pop_front();
}

int SlidingWindowCounter::Count(const std::string& key, uint64_t nowMs) {
    auto it = events_.find(key);
    if (it == events_.end()) return 0;
    Expire(it->second, nowMs);
    return int(it->second.size());
}

bool SlidingWindowCounter::Add(const std::string& key, uint64_t nowMs) {
    auto it = events_.find(key);
    if (it == events_.end()) {
        // Expired keys still hold a place here until Prune erases them.
        if (events_.size() >= maxKeys_) return false;
        it = events_.emplace(key, std::deque<uint64_t>{}).first;
    }
    Expire(it->second, nowMs);
    if (it->second.size() >= cap_) it->second.pop_front();
    it->second.push_back(nowMs);
    return true;
}

void SlidingWindowCounter::Prune(uint64_t nowMs) {
    for (auto it = events_.begin(); it != events_.end();) {
        Expire(it->second, nowMs);
        if (it->second.empty())
            it = events_.erase(it);
        else
            ++it;
    }
}

} // namespace bramble
