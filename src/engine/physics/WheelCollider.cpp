/*
 * Registers the wheel with the device's physics world while it is enabled, and answers pose
 * queries from the pose that world last stored in it.
 */
#include "engine/physics/WheelCollider.h"
#include "engine/core/Device.h"
#include "engine/physics/PhysicsWorld.h"

namespace bramble {

WheelCollider::~WheelCollider() {
    if (world_) world_->RemoveWheel(*this);
}

void WheelCollider::OnEnable() {
    if (auto* w = PhysicsWorld::Of(device())) w->AddWheel(*this);
}

void WheelCollider::OnDisable() {
    if (world_) world_->RemoveWheel(*this);
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    // AddWheel clears this flag, so a wheel enabled again uses the estimate below until
    // ReadWheelPoses has run.
    if (hasPose_) {
        position = posePosition_;
        rotation = poseRotation_;
        return;
    }
    // Before the first step: hanging at full travel below its mount, unsteered.
    position = transform().Position() - transform().Up() * suspensionDistance;
    rotation = transform().Rotation() * Quaternion::Euler(0, steerAngle, 0);
}

} // namespace bramble
