#pragma once
#include "engine/math/Vector2.h"
#include <string>
#include <vector>

namespace bramble {

enum class UiPointerPhase { Began, Moved, Stationary, Ended, Canceled };

// The mouse uses this id; fingers use their own ids (0 and up).
inline constexpr int kUiMousePointerId = -1;

// One finger of this frame, in screen pixels with the origin bottom-left and y up.
struct UiPointer {
    int id = 0;
    Vector2 position;
    Vector2 deltaPosition;
    UiPointerPhase phase = UiPointerPhase::Began;
};

enum class UiKey { Backspace, Return, KeypadEnter, Escape, Delete };

// Everything the canvas needs from the input devices for one frame. An adapter fills it from the
// input module; tests fill it by hand.
struct UiInputFrame {
    std::vector<UiPointer> touches;
    bool hasMouse = false;
    Vector2 mousePosition;
    bool mouseDown = false; // left button went down this frame
    bool mouseHeld = false;
    bool mouseUp = false; // left button went up this frame
    std::vector<UiKey> keysPressed;
    std::string typedText; // UTF-8
};

} // namespace bramble
