/*
 * Appends values to the target vector byte by byte, in the form WireReader expects.
 */
#include "engine/net/WireWriter.h"
#include <cstring>

namespace bramble {

// Low seven bits go first: 300 writes AC, then 300 >> 7 = 2 writes 02. Zero still takes one byte.
void WireWriter::VarU(uint64_t v) {
    while (v >= 0x80) {
        out_->push_back(uint8_t(v) | 0x80);
        v >>= 7;
    }
    out_->push_back(uint8_t(v));
}

void WireWriter::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out_->push_back(uint8_t(v >> (8 * i)));
}

void WireWriter::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void WireWriter::Vec3(const Vector3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
}

void WireWriter::Quat(const Quaternion& q) {
    F32(q.x);
    F32(q.y);
    F32(q.z);
    F32(q.w);
}

void WireWriter::Text(std::string_view s) {
    // The length counts bytes, not characters, as the reader uses it to find the end.
    VarU(s.size());
    Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void WireWriter::OptionalText(const std::optional<std::string>& s) {
    Bool(s.has_value());
    if (s) Text(*s);
}

} // namespace bramble
