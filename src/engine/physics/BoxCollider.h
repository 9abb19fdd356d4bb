/*
 * Keeps a box's local centre and full edge lengths and builds its Bullet shape from them; both
 * setters call ShapeChanged so a live collider gets rebuilt.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace bramble {

class BoxCollider : public Collider {
public:
    Vector3 Center() const { return center_; }
    void SetCenter(Vector3 c);
    Vector3 Size() const { return size_; }
    // Negative sizes count as their magnitude.
    void SetSize(Vector3 s);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale) const override;
    Vector3 LocalCenter() const override { return center_; }

private:
    Vector3 center_{};
    Vector3 size_{1, 1, 1};
};

} // namespace bramble
