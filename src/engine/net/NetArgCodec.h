/*
 * Maps C++ types to matching Write and Read pairs on the wire stream, chosen at compile time. The
 * primary template is only declared, so using a type without a specialization fails to compile. A
 * Read must take the same parts in the same order as its Write, and it reports bad input through
 * its result.
 */
#pragma once
#include "engine/net/FixedString128.h"
#include "engine/net/WireReader.h"
#include "engine/net/WireWriter.h"
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace bramble {

// How one remote-call argument or replicated value travels. Integers are packed (signed ones
// zig-zag), bools one byte, floats raw, text with its length. Each codec also names its type
// for the table checksum, so two builds that disagree about an argument refuse to play.
template <class T, class Enable = void> struct NetArgCodec;

template <class T>
struct NetArgCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    // The name tells signedness but not width: int8_t and int64_t both give "i". A difference in
    // width shows up in the range check of Read instead, and then just for values that don't fit.
    static constexpr const char* kName = std::is_signed_v<T> ? "i" : "u";
    static void Write(WireWriter& w, T v) {
        if constexpr (std::is_signed_v<T>)
            w.VarI(int64_t(v));
        else
            w.VarU(uint64_t(v));
    }
    static bool Read(WireReader& r, T& v) {
        if constexpr (std::is_signed_v<T>) {
            int64_t x = 0;
            // The range is checked before narrowing: 300 cast to an int8_t would turn into 44, so
            // it is refused and v keeps its old value.
            if (!r.VarI(x) || x < int64_t(std::numeric_limits<T>::min()) ||
                x > int64_t(std::numeric_limits<T>::max()))
                return r.Fail();
            v = T(x);
        } else {
            uint64_t x = 0;
            // For uint8_t 256 is the first value refused; for uint64_t the limit is the full
            // range, so just a failed VarU can refuse.
            if (!r.VarU(x) || x > uint64_t(std::numeric_limits<T>::max())) return r.Fail();
            v = T(x);
        }
        return true;
    }
};

template <> struct NetArgCodec<bool> {
    static constexpr const char* kName = "b";
    static void Write(WireWriter& w, bool v) { w.Bool(v); }
    static bool Read(WireReader& r, bool& v) { return r.Bool(v); }
};

template <> struct NetArgCodec<float> {
    static constexpr const char* kName = "f";
    static void Write(WireWriter& w, float v) { w.F32(v); }
    static bool Read(WireReader& r, float& v) { return r.F32(v); }
};

template <> struct NetArgCodec<Vector3> {
    static constexpr const char* kName = "v3";
    static void Write(WireWriter& w, const Vector3& v) { w.Vec3(v); }
    static bool Read(WireReader& r, Vector3& v) { return r.Vec3(v); }
};

template <> struct NetArgCodec<Quaternion> {
    static constexpr const char* kName = "q";
    static void Write(WireWriter& w, const Quaternion& v) { w.Quat(v); }
    static bool Read(WireReader& r, Quaternion& v) { return r.Quat(v); }
};

// Plain text travels like optional text, always present; an absent one reads as empty.
template <> struct NetArgCodec<std::string> {
    static constexpr const char* kName = "s";
    static void Write(WireWriter& w, const std::string& v) {
        // The presence flag comes first because Read goes through OptionalText, which expects it.
        w.Bool(true);
        w.Text(v);
    }
    static bool Read(WireReader& r, std::string& v) {
        std::optional<std::string> o;
        if (!r.OptionalText(o)) return false;
        v = o ? std::move(*o) : std::string();
        return true;
    }
};

template <> struct NetArgCodec<std::optional<std::string>> {
    static constexpr const char* kName = "s?";
    static void Write(WireWriter& w, const std::optional<std::string>& v) { w.OptionalText(v); }
    static bool Read(WireReader& r, std::optional<std::string>& v) { return r.OptionalText(v); }
};

template <> struct NetArgCodec<FixedString128> {
    static constexpr const char* kName = "t128";
    static void Write(WireWriter& w, const FixedString128& v) { w.Text(v.View()); }
    static bool Read(WireReader& r, FixedString128& v) {
        std::string s;
        if (!r.Text(s, FixedString128::kCapacity)) return false;
        // Assigned after the whole text has been read, so a failed read leaves v as it was.
        v.Assign(s);
        return true;
    }
};

} // namespace bramble
