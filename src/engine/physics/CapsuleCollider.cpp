/*
 * Keeps a capsule's dimensions and builds the Bullet shape for the chosen axis, with each setter
 * reporting the change through ShapeChanged.
 */
#include "engine/physics/CapsuleCollider.h"
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>

namespace bramble {

void CapsuleCollider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float r) {
    radius_ = std::fabs(r);
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    height_ = std::fabs(h);
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    direction_ = std::clamp(axis, 0, 2);
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(Vector3 scale) const {
    float axisScale = std::fabs(scale[direction_]);
    // The larger of the two cross-axis scales widens the radius, since a capsule's section stays
    // round.
    float across = 0;
    for (int i = 0; i < 3; ++i)
        if (i != direction_) across = std::max(across, std::fabs(scale[i]));
    float r = std::max(radius_ * across, 1e-3f);
    // Bullet wants the length between the cap centres: height 2 and radius 0.5 give 1. At zero the
    // capsule is a sphere.
    float straight = std::max(height_ * axisScale - 2.0f * r, 0.0f);
    switch (direction_) {
    case 0:
        return std::make_unique<btCapsuleShapeX>(r, straight);
    case 2:
        return std::make_unique<btCapsuleShapeZ>(r, straight);
    default:
        return std::make_unique<btCapsuleShape>(r, straight);
    }
}

} // namespace bramble
