/*
 * Sizes the upright capsule and forwards each move to the physics world, which does the sweeping.
 * Without a world, the transform takes the full displacement.
 */
#include "engine/physics/CharacterController.h"
#include "engine/core/Device.h"
#include "engine/physics/PhysicsWorld.h"
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>

namespace bramble {

void CharacterController::Dimensions(float& r, float& straight) const {
    Vector3 s = transform().LossyScale();
    // Scale y never widens the capsule: radius 0.5 under scale (2, 1, 3) becomes 1.5, and a height
    // of 2 then leaves no straight part.
    r = std::max(std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.z)), 1e-3f);
    straight = std::max(std::fabs(height) * std::fabs(s.y) - 2.0f * r, 0.0f);
}

std::unique_ptr<btCollisionShape> CharacterController::BuildShape(Vector3) const {
    float r = 0, straight = 0;
    Dimensions(r, straight);
    return std::make_unique<btCapsuleShape>(r, straight);
}

uint8_t CharacterController::Move(Vector3 displacement) {
    if (!IsActiveAndEnabled() || IsBeingDestroyed()) return kCollidedNone;
    // A NaN or infinity would otherwise end up in the transform's position.
    if (!std::isfinite(displacement.x) || !std::isfinite(displacement.y) || !std::isfinite(displacement.z))
        return kCollidedNone;
    if (world_) return world_->MoveController(*this, displacement);
    // Without a physics world nothing can stop it.
    float dt = device().GetTime().deltaTime;
    transform().SetPosition(transform().Position() + displacement);
    // A zero frame time gives zero velocity instead of a division by zero.
    velocity_ = dt > 0 ? displacement / dt : Vector3{};
    grounded_ = false;
    flags_ = kCollidedNone;
    return flags_;
}

} // namespace bramble
