#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>

namespace bramble {

// Counts failed join attempts per address over a sliding window, so join codes cannot be guessed
// by trying many.
class JoinAttemptLimiter {
public:
    JoinAttemptLimiter(int maxFailures = 5, uint64_t windowMs = 60'000, size_t maxAddresses = 100'000)
        : maxFailures_(maxFailures), windowMs_(windowMs), maxAddresses_(maxAddresses) {}

    // False while the address has used up its failures in the window.
    bool Allowed(uint32_t address, uint64_t nowMs);
    void RecordFailure(uint32_t address, uint64_t nowMs);
    // Forgets what is older than the window.
    void Prune(uint64_t nowMs);
    size_t TrackedAddresses() const { return failures_.size(); }

private:
    void Expire(std::deque<uint64_t>& times, uint64_t nowMs) const;

    int maxFailures_;
    uint64_t windowMs_;
    size_t maxAddresses_;
    std::unordered_map<uint32_t, std::deque<uint64_t>> failures_;
};

} // namespace bramble
