#pragma once
#include "engine/math/Vector3.h"

namespace bramble {

class CharacterController;
class Collider;

// One collider a character controller touched while it moved.
struct ControllerColliderHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    Vector3 moveDirection; // unit direction of the Move that touched it
    float moveLength = 0;
};

} // namespace bramble
