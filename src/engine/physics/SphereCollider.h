/*
 * A sphere-shaped collider that supplies its shape and centre to the base class through two
 * overrides.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace bramble {

class SphereCollider : public Collider {
public:
    Vector3 Center() const { return center_; }
    void SetCenter(Vector3 c);
    float Radius() const { return radius_; }
    void SetRadius(float r);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale) const override;
    Vector3 LocalCenter() const override { return center_; }

private:
    Vector3 center_{};
    // Before scaling; SetRadius drops the sign.
    float radius_ = 0.5f;
};

} // namespace bramble
