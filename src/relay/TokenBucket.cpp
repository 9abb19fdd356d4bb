/*
 * Refills on demand from the time since the last refill: at rate 240, 50 ms add 12 tokens, up to
 * burst_.
 */
#include "relay/TokenBucket.h"
#include <algorithm>

namespace bramble {

bool TokenBucket::Take(uint64_t nowMs) {
    if (!started_) {
        started_ = true;
        lastMs_ = nowMs;
    }
    if (nowMs > lastMs_) {
        tokens_ = std::min(burst_, tokens_ + double(nowMs - lastMs_) * rate_ / 1000.0);
        lastMs_ = nowMs;
    }
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
}

} // namespace bramble
