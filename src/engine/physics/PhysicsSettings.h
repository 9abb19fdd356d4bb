#pragma once
#include "engine/math/Vector3.h"

namespace bramble {

// Project-wide physics settings, given when the world is attached to a device.
struct PhysicsSettings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    // Whether ray casts without an explicit choice report trigger colliders.
    bool queriesHitTriggers = true;
};

} // namespace bramble
