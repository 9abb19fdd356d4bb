#pragma once
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bramble {

// Reads what WireWriter wrote from bytes a peer sent. Every read checks the remaining length;
// the first failure makes the reader fail for good, so callers check Ok() once at the end.
// Floats that are not finite and text that is not UTF-8 count as failures: nothing the game
// sends has them.
class WireReader {
public:
    WireReader() = default;
    explicit WireReader(std::span<const uint8_t> data) : data_(data) {}

    bool U8(uint8_t& v);
    bool Bool(bool& v);
    bool VarU(uint64_t& v);
    bool VarI(int64_t& v);
    bool VarU32(uint32_t& v);
    bool VarI32(int32_t& v);
    bool U32(uint32_t& v);
    bool F32(float& v);
    bool Vec3(Vector3& v);
    bool Quat(Quaternion& q);
    bool Text(std::string& s, size_t maxBytes = 64 * 1024);
    bool OptionalText(std::optional<std::string>& s, size_t maxBytes = 64 * 1024);
    // A view of the next size bytes, which are consumed.
    bool Span(size_t size, std::span<const uint8_t>& out);

    std::span<const uint8_t> Rest() const { return data_.subspan(pos_); }
    size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return ok_ && pos_ == data_.size(); }
    bool Ok() const { return ok_; }
    // Marks the data as malformed (for checks made by the caller, such as a range).
    bool Fail() { return ok_ = false; }

    static bool IsValidUtf8(std::string_view s);

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace bramble
