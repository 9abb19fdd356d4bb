/*
 * Decides whether an address may try to join, from the recent failure counts the registry holds.
 */
#include "relay/JoinAttemptLimiter.h"

namespace bramble {

// With the default limits, 20 failures in a prefix cut the allowance from 5 to 1: zero own
// failures still pass, one is refused.
JoinVerdict JoinAttemptLimiter::Judge(const JoinLimits& limits, const FailureCounts& c) {
    const bool underPressure = c.prefix >= limits.perPrefix || c.global >= limits.global;
    const int allowance = underPressure ? 1 : limits.perAddress;
    return c.address < allowance ? JoinVerdict::Allowed : JoinVerdict::Limited;
}

JoinVerdict JoinAttemptLimiter::Check(const NetAddress& address, uint64_t nowMs) {
    auto counts = registry_.Failures(address, nowMs);
    if (!counts) return JoinVerdict::Unavailable;
    return Judge(limits_, *counts);
}

} // namespace bramble
