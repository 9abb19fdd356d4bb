#pragma once
#include <string_view>

namespace bramble {

// Join codes are typed by people from a screen or a chat message, so the alphabet leaves out vowels
// (no words spelt by chance) and characters that are easily confused (0/O, 1/I/L).
inline constexpr std::string_view kJoinCodeAlphabet = "23456789BCDFGHJKMNPQRSTVWXYZ";
inline constexpr size_t kJoinCodeLength = 6;

// True when the text has the length and alphabet of a join code, exactly as given (no trimming or
// change of case).
bool IsWellFormedJoinCode(std::string_view code);

} // namespace bramble
