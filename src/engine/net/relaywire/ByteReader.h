/*
 * Reads numbers and byte runs from the front of a span, moving pos_ forward as it goes. A read
 * checks the remaining length before touching anything, so on failure both the position and the
 * caller's variable stay as they were. That also keeps pos_ within the span, so Remaining cannot
 * wrap.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <span>

namespace bramble {

// Little-endian reads from untrusted bytes; every read reports whether the bytes were there.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool U8(uint8_t& v) {
        if (Remaining() < 1) return false;
        v = bytes_[pos_++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (Remaining() < 2) return false;
        v = uint16_t(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (Remaining() < 4) return false;
        v = 0;
        // Goes from the last byte to the first: 34 12 00 00 becomes 0x1234.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | bytes_[pos_ + size_t(i)];
        pos_ += 4;
        return true;
    }
    bool U64(uint64_t& v) {
        if (Remaining() < 8) return false;
        v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | bytes_[pos_ + size_t(i)];
        pos_ += 8;
        return true;
    }
    bool Bytes(uint8_t* out, size_t n) {
        if (Remaining() < n) return false;
        std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    // A view into the caller's bytes, valid only as long as they are; the position does not move.
    std::span<const uint8_t> Rest() const { return bytes_.subspan(pos_); }
    size_t Remaining() const { return bytes_.size() - pos_; }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

} // namespace bramble
