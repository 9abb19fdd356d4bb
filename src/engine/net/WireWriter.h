#pragma once
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

// Appends values in the network byte layout: little-endian, signed integers as zig-zag LEB128
// varints, unsigned ones as plain LEB128, bools one byte, floats raw, text as a varint length
// followed by UTF-8 bytes (optional text with a presence byte first).
class WireWriter {
public:
    WireWriter() = default;
    explicit WireWriter(std::vector<uint8_t>& target) : out_(&target) {}
    WireWriter(const WireWriter&) = delete;
    WireWriter& operator=(const WireWriter&) = delete;

    void U8(uint8_t v) { out_->push_back(v); }
    void Bool(bool v) { out_->push_back(v ? 1 : 0); }
    void VarU(uint64_t v);
    void VarI(int64_t v) { VarU((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    void U32(uint32_t v);
    void F32(float v);
    void Vec3(const Vector3& v);
    void Quat(const Quaternion& q);
    void Text(std::string_view s);
    void OptionalText(const std::optional<std::string>& s);
    void Bytes(const uint8_t* data, size_t size) { out_->insert(out_->end(), data, data + size); }

    std::vector<uint8_t>& Buffer() { return *out_; }
    size_t Size() const { return out_->size(); }

private:
    std::vector<uint8_t> own_;
    std::vector<uint8_t>* out_ = &own_;
};

} // namespace bramble
