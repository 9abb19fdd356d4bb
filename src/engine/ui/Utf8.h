#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace bramble {

// The few UTF-8 operations the canvas needs. Broken sequences decode as U+FFFD one byte at a time,
// so bad text shows as replacement marks instead of stopping the layout.
namespace Utf8 {
// Decodes the code point at text[i] and moves i past it.
uint32_t Next(std::string_view text, size_t& i);
size_t CountCodePoints(std::string_view text);
// Removes the last code point; false if the text was empty.
bool PopBack(std::string& text);
void Append(std::string& out, uint32_t codePoint);
// Upper case for ASCII and the Latin-1 letters; other characters stay as they are.
std::string ToUpper(std::string_view text);
} // namespace Utf8

} // namespace bramble
