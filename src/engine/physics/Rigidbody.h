#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include <cstdint>
#include <memory>
#include <vector>

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace bramble {

class Collider;
class PhysicsWorld;

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

// A body moved by the simulation. Non-trigger colliders on its object and on its descendants
// (down to the next body) form its shape. A kinematic body follows its transform and pushes
// others; a dynamic one is moved by the world, which writes its pose back to the transform.
class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    void OnEnable() override;
    void OnDisable() override;

    float Mass() const { return mass_; }
    // Values at or below zero are refused (kept as they were).
    void SetMass(float mass);
    bool UseGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    bool IsKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);
    float Drag() const { return drag_; }
    void SetDrag(float drag);
    float AngularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);

    Vector3 Velocity() const;
    void SetVelocity(Vector3 v);
    // Radians per second about each world axis.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(Vector3 w);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
    bool IsSleeping() const;
    void WakeUp();
    bool InWorld() const { return world_ != nullptr; }

private:
    friend class PhysicsWorld;
    friend class Collider;
    void ApplySettings();

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCollisionShape> shape_; // a compound of the parts, or an empty shape
    std::vector<Collider*> parts_;
    uint64_t syncedVersion_ = ~uint64_t(0);
    size_t slot_ = 0;
    bool partsDirty_ = false;
    bool queued_ = false;
    float mass_ = 1.0f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    Vector3 velocity_{}; // kept while the body is out of the world
    Vector3 angularVelocity_{};
};

} // namespace bramble
