#pragma once
#include <cstdint>
#include <deque>
#include <random>

namespace bramble {

// The random source of one device. Tests seed it or queue the next draws.
class Random {
public:
    explicit Random(uint64_t seed = 0x6272616d626c65ull) : engine_(seed) {}

    void Seed(uint64_t seed) { engine_.seed(seed); }
    // Queues draws in [0, 1) that the next calls use before the generator.
    void QueueDraws(std::initializer_list<double> values) { forced_.insert(forced_.end(), values); }
    void ClearQueued() { forced_.clear(); }

    // In [0, 1).
    double Value01() {
        if (!forced_.empty()) {
            double v = forced_.front();
            forced_.pop_front();
            return v;
        }
        return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
    }
    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        int64_t span = int64_t(maxExclusive) - minInclusive;
        int64_t v = int64_t(Value01() * double(span));
        if (v >= span) v = span - 1;
        return int(minInclusive + v);
    }
    // Float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive) {
        return float(minInclusive + (maxInclusive - minInclusive) * Value01());
    }
    float Value() { return float(Value01()); }
    uint64_t Bits() { return engine_(); }

private:
    std::mt19937_64 engine_;
    std::deque<double> forced_;
};

} // namespace bramble
