#include "engine/net/relaywire/ReplayWindow.h"

namespace bramble {

bool ReplayWindow::Check(uint64_t counter) const {
    if (counter == 0) return false;
    if (counter > highest_) return true;
    // Tracked per 64-counter word, so the window reaches back between kSize - 63 and kSize counters.
    if (highest_ / 64 - counter / 64 >= kWords) return false;
    return !Bit(counter);
}

void ReplayWindow::Accept(uint64_t counter) {
    if (!Check(counter)) return;
    if (counter > highest_) {
        uint64_t from = highest_ / 64, to = counter / 64;
        if (to - from >= kWords)
            bits_.fill(0);
        else
            for (uint64_t w = from + 1; w <= to; ++w)
                bits_[w % kWords] = 0;
        highest_ = counter;
    }
    bits_[(counter / 64) % kWords] |= uint64_t(1) << (counter % 64);
}

} // namespace bramble
