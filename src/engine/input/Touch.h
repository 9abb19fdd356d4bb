#pragma once
#include "engine/math/Vector2.h"

namespace bramble {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen this frame. Positions are pixels, origin bottom left, y up.
struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition; // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

} // namespace bramble
