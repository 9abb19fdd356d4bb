/*
 * Gives each component class a table of its fields, through which code that knows only Component
 * can write values as text, restore some of them and find their addresses. BRAMBLE_FIELDS calls
 * MakeField for each listed member, which fills a FieldInfo with plain function pointers from
 * FieldAccess. Those cast the component to its class and pass the member to the FieldCodec chosen
 * by its type. The codec decides both the text and whether it can be read back; where it cannot,
 * Read leaves the value alone.
 */
#pragma once
#include "engine/core/ForEachMacro.h"
#include "engine/core/Object.h"
#include "engine/core/TextCodec.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include <algorithm>
#include <array>
#include <limits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace bramble {

class Component;

// How a field's value becomes save text and back. Specialise it for a new field type: Append
// adds the value's text to out and returns false for a null value (nothing appended); the plot
// save calls it for every field, so it appends into the caller's buffer instead of making a
// string of its own. Types without a specialisation are written as a descriptive text that is
// never read back.
template <class T, class Enable = void> struct FieldCodec {
    static constexpr bool readable = false;
    static bool Append(const T&, std::string& out) {
        if constexpr (std::is_enum_v<T>) return false;
        // The fixed text stands for a value that is there but not shown, hence the true: false
        // would mean null.
        out += "(unsaved)";
        return true;
    }
    static void Read(T&, std::string_view) {}
};

namespace field_text {
// Formats into a fixed buffer and appends what fitted. snprintf returns the length the full text
// would have had, so a result of 200 must be cut to the 159 characters really stored; a negative
// result, an error, appends nothing. The arguments pass through C varargs, so their types have to
// match the format exactly.
template <class... A> void AppendFormatted(std::string& out, const char* format, A... args) {
    char buf[160];
    int n = std::snprintf(buf, sizeof buf, format, args...);
    if (n > 0) out.append(buf, std::min(size_t(n), sizeof buf - 1));
}
} // namespace field_text

// Serves the integer types of every width, character types included: a char field is written as
// its number, not as a letter.
template <class T> struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr bool readable = true;
    static bool Append(const T& v, std::string& out) {
        // Widening to 64 bits lets one signed and one unsigned routine do for all widths.
        if constexpr (std::is_signed_v<T>)
            TextCodec::AppendInt(out, int64_t(v));
        else
            TextCodec::AppendUInt(out, uint64_t(v));
        return true;
    }
    static void Read(T& v, std::string_view text) {
        if constexpr (std::is_signed_v<T>) {
            int64_t x = 0;
            // Parsed at full width and only then compared with the limits of T, so a number that
            // does not fit is noticed before the cast could wrap it: 200 read into an int8_t gives
            // 0, not -56.
            bool ok = TextCodec::ParseInt64(text, x) && x >= int64_t(std::numeric_limits<T>::min()) &&
                      x <= int64_t(std::numeric_limits<T>::max());
            v = ok ? T(x) : T(0);
        } else {
            uint64_t x = 0;
            // The same check without a lower bound: 300 read into a uint8_t gives 0, not 44.
            bool ok = TextCodec::ParseUInt64(text, x) && x <= uint64_t(std::numeric_limits<T>::max());
            v = ok ? T(x) : T(0);
        }
    }
};

template <> struct FieldCodec<bool> {
    static constexpr bool readable = true;
    static bool Append(const bool& v, std::string& out) {
        out += v ? "True" : "False";
        return true;
    }
    static void Read(bool& v, std::string_view text) { v = TextCodec::ParseBool(text); }
};

template <> struct FieldCodec<float> {
    static constexpr bool readable = true;
    static bool Append(const float& v, std::string& out) {
        TextCodec::AppendFloat(out, v);
        return true;
    }
    // Text that does not parse sets the field to 0 and does not keep the earlier value. The local
    // x keeps a failed parse from touching the field.
    static void Read(float& v, std::string_view text) {
        float x = 0;
        v = TextCodec::ParseFloat(text, x) ? x : 0.0f;
    }
};

template <> struct FieldCodec<double> {
    static constexpr bool readable = true;
    static bool Append(const double& v, std::string& out) {
        TextCodec::AppendDouble(out, v);
        return true;
    }
    static void Read(double& v, std::string_view text) {
        double x = 0;
        v = TextCodec::ParseDouble(text, x) ? x : 0.0;
    }
};

// The text goes in unchanged; nothing is quoted or escaped at this level.
template <> struct FieldCodec<std::string> {
    static constexpr bool readable = true;
    static bool Append(const std::string& v, std::string& out) {
        out += v;
        return true;
    }
    static void Read(std::string& v, std::string_view text) { v = std::string(text); }
};

// A string that may be null (written as JSON null).
template <> struct FieldCodec<std::optional<std::string>> {
    static constexpr bool readable = true;
    static bool Append(const std::optional<std::string>& v, std::string& out) {
        // False keeps null apart from an empty string, which also appends nothing but returns
        // true.
        if (!v) return false;
        out += *v;
        return true;
    }
    // Even empty text gives a present string. Null has no text form, so a caller restoring one has
    // to handle it without this call.
    static void Read(std::optional<std::string>& v, std::string_view text) { v = std::string(text); }
};

// Defined in the source file, which sees the full GameObject and Component, so this header needs
// neither.
std::string DescribeObject(const Object* o);
// The same text, appended to out.
void AppendObjectDescription(std::string& out, const Object& o);

template <class T> struct FieldCodec<Ref<T>> {
    static constexpr bool readable = false;
    static bool Append(const Ref<T>& r, std::string& out) {
        // A Ref whose target has been destroyed yields null here, just like one that was never
        // set.
        const Object* target = r.Target();
        if (!target) return false;
        AppendObjectDescription(out, *target);
        return true;
    }
    static void Read(Ref<T>&, std::string_view) {}
};

// Rounded to two decimals, so the text is for reading only: 1.5, 0, -2 becomes "(1.50, 0.00,
// -2.00)".
template <> struct FieldCodec<Vector3> {
    static constexpr bool readable = false;
    static bool Append(const Vector3& v, std::string& out) {
        field_text::AppendFormatted(out, "(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
        return true;
    }
    static void Read(Vector3&, std::string_view) {}
};

template <> struct FieldCodec<Vector2> {
    static constexpr bool readable = false;
    static bool Append(const Vector2& v, std::string& out) {
        field_text::AppendFormatted(out, "(%.2f, %.2f)", double(v.x), double(v.y));
        return true;
    }
    static void Read(Vector2&, std::string_view) {}
};

// Parts of a unit quaternion lie between -1 and 1, so small turns need the extra decimals: one
// degree about y gives a y of 0.00873. The order is x, y, z, w.
template <> struct FieldCodec<Quaternion> {
    static constexpr bool readable = false;
    static bool Append(const Quaternion& q, std::string& out) {
        field_text::AppendFormatted(out, "(%.5f, %.5f, %.5f, %.5f)", double(q.x), double(q.y), double(q.z),
                                    double(q.w));
        return true;
    }
    static void Read(Quaternion&, std::string_view) {}
};

template <> struct FieldCodec<Color> {
    static constexpr bool readable = false;
    static bool Append(const Color& c, std::string& out) {
        field_text::AppendFormatted(out, "RGBA(%.3f, %.3f, %.3f, %.3f)", double(c.r), double(c.g), double(c.b),
                                    double(c.a));
        return true;
    }
    static void Read(Color&, std::string_view) {}
};

// Only the size is written, so T needs no codec of its own: three elements give "List(3)".
template <class T> struct FieldCodec<std::vector<T>> {
    static constexpr bool readable = false;
    static bool Append(const std::vector<T>& v, std::string& out) {
        out += "List(";
        TextCodec::AppendUInt(out, uint64_t(v.size()));
        out += ')';
        return true;
    }
    static void Read(std::vector<T>&, std::string_view) {}
};

// The length comes from the type, so an array of four gives "Array(4)" whatever it holds.
template <class T, size_t N> struct FieldCodec<std::array<T, N>> {
    static constexpr bool readable = false;
    static bool Append(const std::array<T, N>&, std::string& out) {
        out += "Array(";
        TextCodec::AppendUInt(out, uint64_t(N));
        out += ')';
        return true;
    }
    static void Read(std::array<T, N>&, std::string_view) {}
};

// Written as the underlying number, not the enumerator's name, so reordering enumerators without
// fixed values changes the text. Read does nothing, and the field keeps the value it had.
template <class T> struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr bool readable = false;
    static bool Append(const T& v, std::string& out) {
        TextCodec::AppendInt(out, int64_t(static_cast<std::underlying_type_t<T>>(v)));
        return true;
    }
    static void Read(T&, std::string_view) {}
};

// One reflected field of a component class.
struct FieldInfo {
    // Not owned. The macro passes a string literal, which lasts as long as the program; any other
    // text has to outlive the table.
    const char* name;
    bool readable; // false: written as a description only, never restored
    // Gives the text as a string of its own, or nullopt for null.
    std::optional<std::string> (*write)(const Component&);
    // Appends the text to out; false (nothing appended) for null. The save's path: no string
    // of its own per field.
    bool (*append)(const Component&, std::string& out);
    // Like the other pointers here, it must be given a component of the class the table was made
    // for, as the cast behind it is unchecked.
    void (*read)(Component&, std::string_view);
    // The address carries no type, so the caller has to know what the field is.
    const void* (*address)(const Component&);
};

// The fields a component class declares, in declaration order.
struct FieldTable {
    const char* typeName = "";
    std::vector<FieldInfo> fields;

    // Both searches return a pointer into fields, or null when nothing matches; changing the
    // vector can make that pointer invalid.
    const FieldInfo* Find(std::string_view name) const;
    const FieldInfo* FindIgnoreCase(std::string_view name) const;
};

// Left undefined, so that anything but a pointer to a data member fails to compile.
template <auto Member> struct FieldAccess;
// Splits the member pointer into the class C and the field type T. For a field that Class
// inherits, C is the base that declares it, and that base must itself derive from Component for
// the casts to compile.
template <class C, class T, T C::*Member> struct FieldAccess<Member> {
    using Type = T;
    static std::optional<std::string> Write(const Component& c) {
        std::string text;
        // Append is the single place where the codec is called for writing, so both forms give the
        // same text.
        if (!Append(c, text)) return std::nullopt;
        return text;
    }
    static bool Append(const Component& c, std::string& out) {
        return FieldCodec<T>::Append(static_cast<const C&>(c).*Member, out);
    }
    static void Read(Component& c, std::string_view text) {
        FieldCodec<T>::Read(static_cast<C&>(c).*Member, text);
    }
    static const void* Address(const Component& c) { return &(static_cast<const C&>(c).*Member); }
};

// The member is a template argument, so each field gets its own set of functions and the table
// needs no stored offset or captured state.
template <auto Member> FieldInfo MakeField(const char* name) {
    using A = FieldAccess<Member>;
    // Filled by position: the order here must follow the members of FieldInfo, where Write and
    // Append come before Read and Address.
    return FieldInfo{name, FieldCodec<typename A::Type>::readable, &A::Write, &A::Append, &A::Read, &A::Address};
}

} // namespace bramble

// Makes one table entry; the trailing comma separates it from the next. The field's name in the
// table is the member's spelling, so renaming a member also changes what Find matches. The member
// pointer is formed inside a function of the class itself, so private members can be listed. The
// table around the entries is a function-local static, built once on the first StaticFields call
// and shared by all instances.
#define BRAMBLE_FIELD_ENTRY(Class, f) ::bramble::MakeField<&Class::f>(#f),

// Declares the saved, dumped and replicated fields of a component once, right under its members:
//   BRAMBLE_FIELDS(PlantPotScript, isGoldPot, FruitID, GrowingStage)
#define BRAMBLE_FIELDS(Class, ...)                                                                           \
public:                                                                                                      \
    static const ::bramble::FieldTable& StaticFields() {                                                     \
        static const ::bramble::FieldTable table{                                                            \
            #Class, {BRAMBLE_FOR_EACH(BRAMBLE_FIELD_ENTRY, Class, __VA_ARGS__)}};                            \
        return table;                                                                                        \
    }                                                                                                        \
    const ::bramble::FieldTable& Fields() const override {                                                   \
        return StaticFields();                                                                               \
    }                                                                                                        \
    const char* TypeName() const override {                                                                  \
        return #Class;                                                                                       \
    }

// For components without saved fields: names the class for the save file and the dump.
#define BRAMBLE_COMPONENT(Class)                                                                             \
public:                                                                                                      \
    const char* TypeName() const override {                                                                  \
        return #Class;                                                                                       \
    }
