#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace bramble {

// Counts events per key over a sliding window. A key holds at most `cap` events (enough to know it
// is over its limit) and the table at most `maxKeys` keys, so a flood cannot make it grow.
class SlidingWindowCounter {
public:
    SlidingWindowCounter(uint64_t windowMs, size_t cap, size_t maxKeys)
        : windowMs_(windowMs), cap_(cap), maxKeys_(maxKeys) {}

    int Count(const std::string& key, uint64_t nowMs);
    // False when the table is full and the key is new (nothing recorded).
    bool Add(const std::string& key, uint64_t nowMs);
    void Prune(uint64_t nowMs);
    size_t Keys() const { return events_.size(); }
    bool Full() const { return events_.size() >= maxKeys_; }

private:
    void Expire(std::deque<uint64_t>& times, uint64_t nowMs) const;

    uint64_t windowMs_;
    size_t cap_;
    size_t maxKeys_;
    std::unordered_map<std::string, std::deque<uint64_t>> events_;
};

} // namespace bramble
