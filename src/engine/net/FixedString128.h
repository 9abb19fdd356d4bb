#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace bramble {

// Text of fixed capacity for replicated variables: 128 bytes in all, a length byte and up to
// 127 bytes of UTF-8. Longer text is cut at the last whole character that fits, so a cut never
// leaves half a character behind.
class FixedString128 {
public:
    static constexpr size_t kCapacity = 127;

    FixedString128() = default;
    FixedString128(std::string_view text) { Assign(text); }
    FixedString128(const char* text) { Assign(text ? std::string_view(text) : std::string_view()); }
    FixedString128(const std::string& text) { Assign(text); }

    void Assign(std::string_view text);
    std::string_view View() const { return {data_, size_}; }
    std::string ToString() const { return std::string(View()); }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    bool operator==(const FixedString128& o) const { return View() == o.View(); }
    bool operator==(std::string_view o) const { return View() == o; }

    // Length of the longest prefix of text that fits in maxBytes without splitting a character.
    static size_t FitPrefix(std::string_view text, size_t maxBytes);

private:
    uint8_t size_ = 0;
    char data_[kCapacity] = {};
};

static_assert(sizeof(FixedString128) == 128);

} // namespace bramble
