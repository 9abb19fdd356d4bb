#include "events/SubtractiveRandom.h"

#include <cstdlib>
#include <limits>

namespace bramble {
namespace {
constexpr int32_t kBig = 2147483647;
constexpr int32_t kSeed = 161803398;

// The generator's arithmetic wraps on 32 bits (a large seed drives one entry negative), and
// every device must wrap alike, so the subtraction is done on unsigned values.
int32_t Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
} // namespace

SubtractiveRandom::SubtractiveRandom(int32_t seed) {
    const int32_t a = seed == std::numeric_limits<int32_t>::min() ? kBig : std::abs(seed);
    int32_t mj = kSeed - a;
    state_[55] = mj;
    int32_t mk = 1;
    for (int i = 1; i < 55; ++i) {
        const int ii = (21 * i) % 55;
        state_[ii] = mk;
        mk = Sub(mj, mk);
        if (mk < 0) mk = Add(mk, kBig);
        mj = state_[ii];
    }
    for (int k = 0; k < 4; ++k) {
        for (int i = 1; i < 56; ++i) {
            state_[i] = Sub(state_[i], state_[1 + (i + 30) % 55]);
            if (state_[i] < 0) state_[i] = Add(state_[i], kBig);
        }
    }
}

int32_t SubtractiveRandom::Step() {
    if (++inext_ >= 56) inext_ = 1;
    if (++inextp_ >= 56) inextp_ = 1;
    int32_t r = Sub(state_[inext_], state_[inextp_]);
    if (r == kBig) --r;
    if (r < 0) r = Add(r, kBig);
    state_[inext_] = r;
    return r;
}

double SubtractiveRandom::Sample() {
    return Step() * (1.0 / kBig);
}

int32_t SubtractiveRandom::Next(int32_t n) {
    return static_cast<int32_t>(Sample() * n);
}

} // namespace bramble
