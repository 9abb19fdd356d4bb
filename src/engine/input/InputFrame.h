#pragma once
#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"
#include <optional>
#include <string>
#include <vector>

namespace bramble {

// A finger a script holds down this frame; leaving it out of the next frame lifts it.
struct ScriptedTouch {
    int fingerId = 0;
    Vector2 position;
    bool cancel = false; // reported as Canceled this frame, then gone
};

// The whole input state of one scripted frame. Presses and releases are what changed from the
// frame before, so a script lists what is held, not what happened.
struct InputFrame {
    std::vector<ScriptedTouch> touches;
    std::optional<Vector2> mousePosition; // unset: the mouse stays where it was
    unsigned mouseButtons = 0;            // bit 0 left, bit 1 right, bit 2 middle
    Vector2 wheel;
    std::vector<KeyCode> keysHeld;
    std::string text; // typed this frame (UTF-8)
};

} // namespace bramble
