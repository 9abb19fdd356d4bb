#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace bramble {

// The text forms of field values in the plot save. Numbers are written in the invariant form
// and read back in either the invariant form or with a decimal comma, so a device that changes
// its language loses nothing.
namespace TextCodec {
std::string FormatInt(int64_t v);
std::string FormatUInt(uint64_t v);
std::string FormatBool(bool v); // "True" / "False"
// Shortest text that reads back to the same float.
std::string FormatFloat(float v);
std::string FormatDouble(double v);
// The same texts appended to out (the save's path: no string per value).
void AppendInt(std::string& out, int64_t v);
void AppendUInt(std::string& out, uint64_t v);
void AppendFloat(std::string& out, float v);
void AppendDouble(std::string& out, double v);

// Each returns false (and leaves out unchanged... callers assign zero) when the text does not parse.
bool ParseInt64(std::string_view text, int64_t& out);
bool ParseUInt64(std::string_view text, uint64_t& out);
bool ParseInt32(std::string_view text, int32_t& out);
// "true"/"false" in any case, blanks around allowed; anything else is false.
bool ParseBool(std::string_view text);
bool ParseDouble(std::string_view text, double& out);
bool ParseFloat(std::string_view text, float& out);

std::string_view Trim(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);
// Replaces invalid UTF-8 sequences with U+FFFD so any text can be written to a JSON file.
std::string SanitizeUtf8(std::string_view s);
} // namespace TextCodec

} // namespace bramble
