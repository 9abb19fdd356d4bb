#pragma once
#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"
#include <string>

namespace bramble {

// One thing the platform saw, already in game terms (pixels, origin bottom left, y up).
struct InputEvent {
    enum class Type {
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        MouseDown,
        MouseUp,
        MouseMove,
        MouseWheel,
        KeyDown,
        KeyUp,
        Text,
        FocusLost
    };
    Type type = Type::MouseMove;
    int id = 0;       // finger id, or mouse button (0 left, 1 right, 2 middle)
    Vector2 position; // touches and mouse
    Vector2 delta;    // mouse movement, wheel steps
    KeyCode key = KeyCode::None;
    std::string text; // UTF-8 typed text
};

} // namespace bramble
