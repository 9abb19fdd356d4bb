#pragma once
#include <cstdint>
#include <string_view>

namespace bramble {

// Keys the game and its text fields read. Letters and digits follow ASCII so scripts can name
// them by character.
enum class KeyCode : uint16_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = '0',
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 'a',
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    UpArrow = 273,
    DownArrow,
    RightArrow,
    LeftArrow,
    LeftShift = 304,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Home = 278,
    End = 279,
    F1 = 282,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

constexpr int kKeyCodeCount = 512;

// "a", "7", "Return", "F11", "LeftArrow"...; KeyCode::None when unknown.
KeyCode KeyCodeFromName(std::string_view name);
// The name KeyCodeFromName reads back (letters in lower case); "" for a key without one.
std::string_view KeyCodeName(KeyCode key);

} // namespace bramble
