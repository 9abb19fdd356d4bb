/*
 * Builds a Bullet sphere from the scaled radius and calls ShapeChanged whenever centre or radius
 * is set.
 */
#include "engine/physics/SphereCollider.h"
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>

namespace bramble {

void SphereCollider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
    radius_ = std::fabs(r);
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(Vector3 scale) const {
    // A sphere cannot stretch, so the largest axis counts: radius 0.5 at scale (1, -3, 2) gives
    // 1.5.
    float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    return std::make_unique<btSphereShape>(std::max(radius_ * s, 1e-3f));
}

} // namespace bramble
