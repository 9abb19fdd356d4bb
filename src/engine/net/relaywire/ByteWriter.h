/*
 * Appends numbers, lowest byte first, and raw bytes to a vector that the caller owns and must keep
 * alive while writing.
 */
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace bramble {

// Little-endian writes into a growing buffer.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) {
        out_.push_back(uint8_t(v));
        out_.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_.push_back(uint8_t(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            out_.push_back(uint8_t(v >> (8 * i)));
    }
    void Bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // The size is that of the whole vector, including bytes present before this writer was made.
    // Longer content is left alone, never cut.
    void PadTo(size_t size) {
        if (out_.size() >= size) return;
        out_.reserve(size);
        while (out_.size() < size) out_.push_back(0);
    }

private:
    std::vector<uint8_t>& out_;
};

} // namespace bramble
