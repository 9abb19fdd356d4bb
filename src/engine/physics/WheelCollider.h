#pragma once
#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace bramble {

class PhysicsWorld;
class Rigidbody;

// One wheel of a ray-cast car: a suspension ray from the wheel's position down along the body's
// down axis, a spring and damper, motor and brake torque and a steer angle. It belongs to the
// nearest rigid body on its object or an ancestor; without one it does nothing.
class WheelCollider : public Component {
public:
    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    float spring = 35000.0f;     // newtons per metre of compression
    float damper = 4500.0f;      // newtons per metre per second
    float targetPosition = 0.5f; // rest point along the travel, 0 fully extended, 1 fully compressed
    float friction = 2.0f;       // tyre grip
    float motorTorque = 0.0f;    // newton metres, positive drives forward
    float brakeTorque = 0.0f;    // newton metres
    float steerAngle = 0.0f;     // degrees about the body's up axis, positive to the right

    ~WheelCollider() override;
    void OnEnable() override;
    void OnDisable() override;

    // The wheel's centre and rotation (steer, then roll) as the simulation places it now.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    bool IsGrounded() const { return grounded_; }
    Rigidbody* AttachedRigidbody() const { return body_; }

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    Rigidbody* body_ = nullptr;
    int index_ = -1; // in the body's car
    Vector3 posePosition_{};
    Quaternion poseRotation_{};
    bool hasPose_ = false;
    bool grounded_ = false;
};

} // namespace bramble
