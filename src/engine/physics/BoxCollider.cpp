#include "engine/physics/BoxCollider.h"
#include <btBulletDynamicsCommon.h>
#include <cmath>

namespace bramble {

namespace {
Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
} // namespace

void BoxCollider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}

void BoxCollider::SetSize(Vector3 s) {
    size_ = Abs(s);
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(Vector3 scale) const {
    Vector3 half = Vector3::Scale(size_, Abs(scale)) * 0.5f;
    // A flat box (a floor plate) still needs some thickness for contacts.
    half = Vector3::Max(half, Vector3{1e-3f, 1e-3f, 1e-3f});
    auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
    // Thin boxes would otherwise have their corners rounded off by the margin.
    box->setMargin(std::min({0.04f, half.x * 0.25f, half.y * 0.25f, half.z * 0.25f}));
    return box;
}

} // namespace bramble
