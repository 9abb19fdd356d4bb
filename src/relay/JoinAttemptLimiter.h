#pragma once
#include "relay/RelayRegistry.h"

namespace bramble {

// Failed joins allowed per minute. Guessing codes from many addresses of one network, or from
// everywhere at once, uses up the network's or the global budget; from then on an address that has
// failed at all is refused, while one with a clean record still has its code checked, so a visitor
// with the right code is never turned away for what a neighbour guessed.
struct JoinLimits {
    int perAddress = 5;
    int perPrefix = 20;
    int global = 300;
};

enum class JoinVerdict { Allowed, Limited, Unavailable };

class JoinAttemptLimiter {
public:
    JoinAttemptLimiter(JoinLimits limits, RelayRegistry& registry) : limits_(limits), registry_(registry) {}

    JoinVerdict Check(const NetAddress& address, uint64_t nowMs);
    void RecordFailure(const NetAddress& address, uint64_t nowMs) { registry_.RecordFailure(address, nowMs); }
    // The policy alone, for counts read from anywhere.
    static JoinVerdict Judge(const JoinLimits& limits, const FailureCounts& counts);

private:
    JoinLimits limits_;
    RelayRegistry& registry_;
};

} // namespace bramble
