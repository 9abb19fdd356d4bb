#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace bramble {

// Remembers which datagram counters arrived, over the last kSize counters below the highest one.
// Check before decrypting, Accept only after the tag verified, so a forged datagram cannot move
// the window.
class ReplayWindow {
public:
    static constexpr uint64_t kSize = 1024;

    // False for counter 0, a counter already seen, or one older than the window (at least
    // kSize - 63 counters back).
    bool Check(uint64_t counter) const;
    void Accept(uint64_t counter);
    uint64_t Highest() const { return highest_; }

private:
    bool Bit(uint64_t counter) const { return bits_[(counter / 64) % kWords] >> (counter % 64) & 1u; }

    static constexpr size_t kWords = kSize / 64;
    std::array<uint64_t, kWords> bits_{};
    uint64_t highest_ = 0;
};

} // namespace bramble
