/*
 * Translates between key names and KeyCode values. Letters and digits are handled by their
 * character code, the other named keys by a linear search of one table that both directions share.
 */
#include "engine/input/KeyCode.h"
#include <string_view>
#include <utility>

namespace bramble {

namespace {
// The first entry for a key is the name KeyCodeName returns, so "Return" must stay ahead of its
// alias "Enter".
constexpr std::pair<std::string_view, KeyCode> kNames[] = {
        {"Backspace", KeyCode::Backspace},
        {"Tab", KeyCode::Tab},
        {"Return", KeyCode::Return},
        {"Enter", KeyCode::Return},
        {"Escape", KeyCode::Escape},
        {"Space", KeyCode::Space},
        {"Delete", KeyCode::Delete},
        {"UpArrow", KeyCode::UpArrow},
        {"DownArrow", KeyCode::DownArrow},
        {"LeftArrow", KeyCode::LeftArrow},
        {"RightArrow", KeyCode::RightArrow},
        {"LeftShift", KeyCode::LeftShift},
        {"RightShift", KeyCode::RightShift},
        {"LeftControl", KeyCode::LeftControl},
        {"RightControl", KeyCode::RightControl},
        {"LeftAlt", KeyCode::LeftAlt},
        {"RightAlt", KeyCode::RightAlt},
        {"Home", KeyCode::Home},
        {"End", KeyCode::End},
        {"F1", KeyCode::F1},
        {"F2", KeyCode::F2},
        {"F3", KeyCode::F3},
        {"F4", KeyCode::F4},
        {"F5", KeyCode::F5},
        {"F6", KeyCode::F6},
        {"F7", KeyCode::F7},
        {"F8", KeyCode::F8},
        {"F9", KeyCode::F9},
        {"F10", KeyCode::F10},
        {"F11", KeyCode::F11},
        {"F12", KeyCode::F12},
};

constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
} // namespace

// Letters match in either case: "W" folds to 'w', code 119. Longer names must match the table
// exactly, so "tab" gives None.
KeyCode KeyCodeFromName(std::string_view name) {
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return KeyCode(uint16_t(c));
    }
    for (auto& [n, k] : kNames)
        if (n == name) return k;
    return KeyCode::None;
}

// The returned views point into static tables and stay valid. A one-character view has no
// terminator after it, so don't pass its data() on as a C string.
std::string_view KeyCodeName(KeyCode key) {
    for (const char& c : std::string_view(kCharacters))
        if (uint16_t(key) == uint16_t(c)) return std::string_view(&c, 1);
    for (auto& [n, k] : kNames)
        if (k == key) return n;
    return {};
}

} // namespace bramble
