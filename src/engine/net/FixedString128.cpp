#include "engine/net/FixedString128.h"
#include <cstring>

namespace bramble {

size_t FixedString128::FitPrefix(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    size_t n = maxBytes;
    // Step back over continuation bytes to the start of the character that would be split.
    while (n > 0 && (uint8_t(text[n]) & 0xc0) == 0x80)
        --n;
    return n;
}

void FixedString128::Assign(std::string_view text) {
    size_t n = FitPrefix(text, kCapacity);
    std::memcpy(data_, text.data(), n);
    std::memset(data_ + n, 0, kCapacity - n);
    size_ = uint8_t(n);
}

} // namespace bramble
