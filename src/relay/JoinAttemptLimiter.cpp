#include "relay/JoinAttemptLimiter.h"

namespace bramble {

void JoinAttemptLimiter::Expire(std::deque<uint64_t>& times, uint64_t nowMs) const {
    while (!times.empty() && nowMs - times.front() >= windowMs_)
        times.pop_front();
}

bool JoinAttemptLimiter::Allowed(uint32_t address, uint64_t nowMs) {
    auto it = failures_.find(address);
    if (it == failures_.end()) {
        // When the table is full of addresses nobody can be told apart, so joins wait for the
        // next prune instead of the table growing without bound.
        return failures_.size() < maxAddresses_;
    }
    Expire(it->second, nowMs);
    return int(it->second.size()) < maxFailures_;
}

void JoinAttemptLimiter::RecordFailure(uint32_t address, uint64_t nowMs) {
    auto it = failures_.find(address);
    if (it == failures_.end()) {
        if (failures_.size() >= maxAddresses_) return;
        it = failures_.emplace(address, std::deque<uint64_t>{}).first;
    }
    Expire(it->second, nowMs);
    if (int(it->second.size()) < maxFailures_) it->second.push_back(nowMs);
}

void JoinAttemptLimiter::Prune(uint64_t nowMs) {
    for (auto it = failures_.begin(); it != failures_.end();) {
        Expire(it->second, nowMs);
        if (it->second.empty())
            it = failures_.erase(it);
        else
            ++it;
    }
}

} // namespace bramble
