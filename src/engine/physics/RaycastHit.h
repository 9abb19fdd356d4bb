#pragma once
#include "engine/math/Vector3.h"

namespace bramble {

class Collider;

// What a ray met: where, facing which way, how far along the ray, and which collider.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
};

// Whether a query reports trigger colliders; UseGlobal follows the world's settings.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

} // namespace bramble
