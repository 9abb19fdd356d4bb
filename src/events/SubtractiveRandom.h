#pragma once
#include <array>
#include <cstdint>

namespace bramble {

// The seeded generator every device uses for the event draws. Its exact form is fixed: all
// devices must produce identical sequences from one seed, whatever their standard library.
class SubtractiveRandom {
public:
    explicit SubtractiveRandom(int32_t seed);

    // A real draw in [0, 1).
    double Sample();
    // An integer draw in [0, n).
    int32_t Next(int32_t n);

private:
    int32_t Step();

    std::array<int32_t, 56> state_{};
    int inext_ = 0;
    int inextp_ = 21;
};

} // namespace bramble
