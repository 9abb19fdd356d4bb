#pragma once
#include <cstdint>

namespace bramble {

// Allows `rate` events per second on average and bursts of up to `burst`.
class TokenBucket {
public:
    TokenBucket(double rate = 120, double burst = 240) : rate_(rate), burst_(burst), tokens_(burst) {}

    // Takes one token if there is one.
    bool Take(uint64_t nowMs);

private:
    double rate_;
    double burst_;
    double tokens_;
    uint64_t lastMs_ = 0;
    bool started_ = false;
};

} // namespace bramble
