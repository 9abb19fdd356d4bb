#pragma once
#include "engine/physics/Collider.h"

namespace bramble {

enum CollisionFlags : uint8_t {
    kCollidedNone = 0,
    kCollidedSides = 1,
    kCollidedAbove = 2,
    kCollidedBelow = 4
};

// An upright capsule moved only by Move: it slides along what it meets, climbs steps up to
// stepOffset and slopes up to slopeLimit, and keeps skinWidth away from surfaces. No force acts
// on it. Setting its transform's position puts it there. Every collider touched during a move
// is reported to the components of its object through OnControllerHit.
class CharacterController : public Collider {
public:
    float height = 2.0f;
    float radius = 0.5f;
    Vector3 center{};
    float stepOffset = 0.3f;
    float slopeLimit = 45.0f; // degrees
    float skinWidth = 0.08f;
    float minMoveDistance = 0.001f;

    // Moves by the displacement (world units), stopped and deflected by non-trigger colliders.
    // Does nothing while disabled or inactive. Returns where it touched.
    uint8_t Move(Vector3 displacement);

    // Whether the last move ended standing on walkable ground.
    bool IsGrounded() const { return grounded_; }
    uint8_t Flags() const { return flags_; }
    // The speed of the last move: the distance moved over the frame time.
    Vector3 Velocity() const { return velocity_; }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale) const override;
    Vector3 LocalCenter() const override { return center; }
    bool StandsAlone() const override { return true; }
    bool KeepsUpright() const override { return true; }

private:
    friend class PhysicsWorld;
    // Capsule radius and the length of its straight part after the object's scale.
    void Dimensions(float& r, float& straight) const;

    Vector3 velocity_{};
    float builtHeight_ = -1, builtRadius_ = -1;
    int moveDepth_ = 0;
    uint8_t flags_ = 0;
    bool grounded_ = false;
};

} // namespace bramble
