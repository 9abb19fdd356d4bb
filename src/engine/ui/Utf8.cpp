/*
 * Decodes and encodes UTF-8 one code point at a time. Next does all the decoding: counting,
 * removing the last character and upper-casing walk the text through it, so they agree on where a
 * character ends and treat each broken byte as one character.
 */
#include "engine/ui/Utf8.h"

namespace bramble::Utf8 {

// Needs i < s.size(). The lead byte gives the length and each following byte adds six bits: E2 82
// AC gives 0x2, then 0x82, then 0x20AC. A failure moves i by one byte only, so decoding can resume
// at the next byte.
uint32_t Next(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t b0 = byte(i);
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < len; ++k) {
        uint8_t b = byte(i + size_t(k));
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest code point allowed per length refuses overlong forms: C0 80 decodes to 0, below
    // 0x80.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += size_t(len);
    return cp;
}

size_t CountCodePoints(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n)
        Next(text, i);
    return n;
}

bool PopBack(std::string& text) {
    if (text.empty()) return false;
    // Steps back over at most three continuation bytes to a possible lead byte.
    size_t i = text.size() - 1;
    while (i > 0 && (uint8_t(text[i]) & 0xC0) == 0x80 && text.size() - i < 4)
        --i;
    // Only drop the whole tail when it really is one sequence; otherwise one stray byte.
    size_t j = i;
    Next(text, j);
    text.resize(j == text.size() ? i : text.size() - 1);
    return true;
}

void Append(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string ToUpper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        uint32_t cp = Next(text, i);
        // Both ranges lie 32 above their capitals; 0xF7 is the division sign, not a letter.
        if (cp >= 'a' && cp <= 'z')
            cp -= 32;
        else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
            cp -= 32;
        else if (cp == 0xFFFD) {
            // Copies the source bytes, so broken input passes through unchanged.
            out.append(text.substr(start, i - start));
            continue;
        }
        Append(out, cp);
    }
    return out;
}

} // namespace bramble::Utf8
