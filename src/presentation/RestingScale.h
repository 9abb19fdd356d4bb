#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"

namespace bramble {

// The full-size scale of a panel that grows in, so that showing it again while it is still
// growing, or after it shrank away, brings it back to its size rather than to the half-grown or
// zero scale it has at that moment.
class RestingScale : public Component {
public:
    Vector3 scale = Vector3::One();
    TweenHandle grow;
    BRAMBLE_FIELDS(RestingScale, scale)
};

} // namespace bramble
