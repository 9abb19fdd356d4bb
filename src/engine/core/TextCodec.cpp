/*
 * Converts numbers, booleans and strings to and from text, and repairs broken UTF-8. Reals go
 * through to_chars and from_chars, so the process locale cannot change the decimal point. The
 * number parsers trim the text, demand that all of it is consumed, and write their output only on
 * success, so a caller's default survives a failed parse.
 */
#include "engine/core/TextCodec.h"
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace bramble::TextCodec {

namespace {
template <class I> void AppendInteger(std::string& out, I v) {
    // The longest 64-bit value takes 20 characters, sign included. to_chars adds no terminator, so
    // the returned end pointer sets the length.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
template <class F> void AppendReal(std::string& out, F v) {
    if (std::isnan(v)) {
        out += "NaN";
    } else if (std::isinf(v)) {
        out += v > 0 ? "Infinity" : "-Infinity";
    } else {
        char buf[64];
        // Without a precision, to_chars writes the shortest text that reads back to the same
        // value. This depends on F: 0.1f gives 0.1, but widened to double first it would give
        // 0.10000000149011612.
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    }
}
} // namespace

void AppendInt(std::string& out, int64_t v) {
    AppendInteger(out, v);
}
void AppendUInt(std::string& out, uint64_t v) {
    AppendInteger(out, v);
}
void AppendFloat(std::string& out, float v) {
    AppendReal(out, v);
}
void AppendDouble(std::string& out, double v) {
    AppendReal(out, v);
}

std::string FormatInt(int64_t v) {
    return std::to_string(v);
}
std::string FormatUInt(uint64_t v) {
    return std::to_string(v);
}
std::string FormatBool(bool v) {
    return v ? "True" : "False";
}

namespace {
template <class F> bool ParseReal(std::string_view text, F& out) {
    std::string_view t = Trim(text);
    if (t.empty()) return false;
    std::string s(t);
    // from_chars does not accept a leading plus sign.
    if (s.front() == '+') s.erase(0, 1);
    // A lone comma with no point is a decimal comma (a device whose language writes one).
    size_t comma = s.find(',');
    // So 1,5 reads as 1.5 and 1,234 as 1.234, while 1,234.5 and 1,2,3 keep their commas and fail
    // the full-length check below.
    if (comma != std::string::npos && s.find('.') == std::string::npos &&
        s.find(',', comma + 1) == std::string::npos)
        s[comma] = '.';
    if (EqualsIgnoreCase(s, "NaN")) {
        out = std::numeric_limits<F>::quiet_NaN();
        return true;
    }
    if (EqualsIgnoreCase(s, "Infinity") || EqualsIgnoreCase(s, "inf")) {
        out = std::numeric_limits<F>::infinity();
        return true;
    }
    if (EqualsIgnoreCase(s, "-Infinity") || EqualsIgnoreCase(s, "-inf")) {
        out = -std::numeric_limits<F>::infinity();
        return true;
    }
    F v{};
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // Trailing characters, as in 1.5x, and values out of range for F, such as 1e39 for a float,
    // are refused.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = v;
    return true;
}
} // namespace

std::string FormatFloat(float v) {
    std::string out;
    AppendReal(out, v);
    return out;
}
std::string FormatDouble(double v) {
    std::string out;
    AppendReal(out, v);
    return out;
}

bool ParseInt64(std::string_view text, int64_t& out) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    out = v;
    return true;
}

bool ParseUInt64(std::string_view text, uint64_t& out) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    // A minus sign is refused outright, so even -0 fails.
    if (t.empty() || t.front() == '-') return false;
    uint64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    out = v;
    return true;
}

bool ParseInt32(std::string_view text, int32_t& out) {
    int64_t v;
    // Parsing in 64 bits first lets the range be checked before narrowing: 2147483648 parses there
    // but is rejected here.
    if (!ParseInt64(text, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    out = int32_t(v);
    return true;
}

// There is no failure result: everything but the word true, in any case and with outer whitespace
// allowed, counts as false, including 1 and empty text.
bool ParseBool(std::string_view text) {
    return EqualsIgnoreCase(Trim(text), "true");
}

bool ParseDouble(std::string_view text, double& out) {
    return ParseReal(text, out);
}
bool ParseFloat(std::string_view text, float& out) {
    return ParseReal(text, out);
}

std::string_view Trim(std::string_view s) {
    // The cast matters because isspace is undefined for negative values, which bytes from 0x80 up
    // become where char is signed.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string ToLower(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string ToUpper(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Copies well-formed sequences unchanged and puts U+FFFD in place of each byte that does not begin
// one. The result can be longer than the input, since one bad byte becomes three.
std::string SanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // a value that cannot lead.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the text is invalid, and this check also keeps the loop
        // below within bounds.
        bool ok = len > 0 && i + len <= s.size();
        uint32_t cp = 0;
        if (ok) {
            cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
            for (size_t k = 1; k < len && ok; ++k) {
                unsigned char cc = static_cast<unsigned char>(s[i + k]);
                if ((cc >> 6) != 0x2) ok = false;
                // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 41 = 233,
                // which is U+00E9.
                cp = (cp << 6) | (cc & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
            if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                       (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
                ok = false;
        }
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            // Only one byte is skipped, so valid text right after a bad lead survives: C3 28
            // becomes U+FFFD followed by an opening parenthesis.
            ++i;
        }
    }
    return out;
}

} // namespace bramble::TextCodec
