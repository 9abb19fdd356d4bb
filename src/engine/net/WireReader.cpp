/*
 * Decodes values from a borrowed byte span, moving one shared position forward and latching ok_ to
 * false on the first failure. The compound reads are built on U8, VarU and U32, which check the
 * bounds, so a failure below them stops everything after it. Outputs are assigned only once a
 * value is complete and valid.
 */
#include "engine/net/WireReader.h"
#include <cmath>
#include <cstring>
#include <limits>

namespace bramble {

bool WireReader::U8(uint8_t& v) {
    if (!ok_ || pos_ >= data_.size()) return Fail();
    v = data_[pos_++];
    return true;
}

bool WireReader::Bool(bool& v) {
    uint8_t b = 0;
    if (!U8(b) || b > 1) return Fail();
    v = b == 1;
    return true;
}

// Seven bits per byte, lowest group first, with the top bit set while more follow: AC 02 gives
// 0x2c | 2 << 7 = 300.
bool WireReader::VarU(uint64_t& v) {
    uint64_t result = 0;
    for (int i = 0; i < 10; ++i) {
        uint8_t b = 0;
        if (!U8(b)) return false;
        // The tenth byte may only carry the top bit of a 64-bit value.
        if (i == 9 && b > 1) return Fail();
        result |= uint64_t(b & 0x7f) << (7 * i);
        if (!(b & 0x80)) {
            v = result;
            return true;
        }
    }
    return Fail();
}

bool WireReader::VarI(int64_t& v) {
    uint64_t u = 0;
    if (!VarU(u)) return false;
    // Undoes zig-zag: the low bit is the sign, so 3 becomes 1 ^ -1 = -2 and 4 becomes 2.
    v = int64_t(u >> 1) ^ -int64_t(u & 1);
    return true;
}

bool WireReader::VarU32(uint32_t& v) {
    uint64_t u = 0;
    // The range is tested on the 64-bit value, since narrowing first would turn 2^32 into 0.
    if (!VarU(u) || u > std::numeric_limits<uint32_t>::max()) return Fail();
    v = uint32_t(u);
    return true;
}

bool WireReader::VarI32(int32_t& v) {
    int64_t i = 0;
    if (!VarI(i) || i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
        return Fail();
    v = int32_t(i);
    return true;
}

bool WireReader::U32(uint32_t& v) {
    if (!ok_ || Remaining() < 4) return Fail();
    // Each byte is widened before its shift, which keeps the arithmetic unsigned for a high byte
    // of 0x80 or more.
    v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 | uint32_t(data_[pos_ + 2]) << 16 |
        uint32_t(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return true;
}

bool WireReader::F32(float& v) {
    uint32_t bits = 0;
    if (!U32(bits)) return false;
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) return Fail();
    v = f;
    return true;
}

bool WireReader::Vec3(Vector3& v) {
    // Read into a temporary, so a failure on y or z leaves the caller's vector whole.
    Vector3 r;
    if (!F32(r.x) || !F32(r.y) || !F32(r.z)) return false;
    v = r;
    return true;
}

bool WireReader::Quat(Quaternion& q) {
    Quaternion r;
    if (!F32(r.x) || !F32(r.y) || !F32(r.z) || !F32(r.w)) return false;
    q = r;
    return true;
}

bool WireReader::Span(size_t size, std::span<const uint8_t>& out) {
    // Comparing with what remains, instead of adding size to pos_, cannot wrap on a huge size. The
    // resulting view borrows the reader's bytes and must not outlive them.
    if (!ok_ || Remaining() < size) return Fail();
    out = data_.subspan(pos_, size);
    pos_ += size;
    return true;
}

bool WireReader::Text(std::string& s, size_t maxBytes) {
    uint64_t n = 0;
    // The length comes from the peer, so it is bounded before a view is formed or memory is
    // allocated for it.
    if (!VarU(n) || n > maxBytes || n > Remaining()) return Fail();
    std::string_view view(reinterpret_cast<const char*>(data_.data() + pos_), size_t(n));
    if (!IsValidUtf8(view)) return Fail();
    s.assign(view);
    pos_ += size_t(n);
    return true;
}

bool WireReader::OptionalText(std::optional<std::string>& s, size_t maxBytes) {
    bool present = false;
    if (!Bool(present)) return false;
    if (!present) {
        s.reset();
        return true;
    }
    std::string text;
    if (!Text(text, maxBytes)) return false;
    s = std::move(text);
    return true;
}

// Decodes each sequence to its code point: E2 82 AC gives 2, then 0x82, then 0x20ac. A stray
// continuation byte or a lead of F8 and above matches no form and is refused.
bool WireReader::IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        uint8_t c = uint8_t(s[i]);
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            len = 2;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            len = 3;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            uint8_t cc = uint8_t(s[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)
            return false;
        i += len;
    }
    return true;
}

} // namespace bramble
