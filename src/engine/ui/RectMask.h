#pragma once
#include "engine/core/Component.h"

namespace bramble {

// Clips the object's children to its screen rectangle, for drawing and for pointer tests alike, so
// a scrolled list shows and takes presses only inside its frame. Rotation is not followed: the
// clip is the rectangle's screen bounds.
class RectMask final : public Component {
public:
    BRAMBLE_COMPONENT(RectMask)
};

} // namespace bramble
