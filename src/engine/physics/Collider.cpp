/*
 * Ties a collider's life to the physics world: enabling joins it, disabling or destruction leaves
 * it. While world_ is set, property changes ask that world for a rebuild; outside it they only
 * change the stored values, which BuildShape reads later.
 */
#include "engine/physics/Collider.h"
#include "engine/core/Device.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include <btBulletDynamicsCommon.h>

namespace bramble {

Collider::Collider() = default;

Collider::~Collider() {
    LeaveWorld();
}

void Collider::LeaveWorld() {
    if (world_) world_->RemoveCollider(*this);
}

void Collider::OnEnable() {
    if (auto* w = PhysicsWorld::Of(device())) w->AddCollider(*this);
}

void Collider::OnDisable() {
    LeaveWorld();
}

void Collider::SetIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    if (world_) world_->RebuildCollider(*this);
}

void Collider::ShapeChanged() {
    if (world_) world_->RebuildCollider(*this);
}

Bounds Collider::GetBounds() const {
    Vector3 scale = transform().LossyScale();
    std::unique_ptr<btCollisionShape> fresh;
    const btCollisionShape* shape = shape_.get();
    // The kept shape fits only the scale it was built for. After a rescale a temporary one is
    // measured instead, and shape_ stays untouched.
    if (!shape || !(shapeScale_ == scale)) {
        fresh = BuildShape(scale);
        shape = fresh.get();
    }
    if (!shape) return Bounds(transform().Position(), Vector3{});
    btVector3 mn, mx;
    shape->getAabb(PhysicsWorld::PoseOf(*this), mn, mx);
    return Bounds::FromMinMax({mn.x(), mn.y(), mn.z()}, {mx.x(), mx.y(), mx.z()});
}

Rigidbody* Collider::FindBody() const {
    Rigidbody* rb = GetComponentInParent<Rigidbody>();
    // A body counts only if it is in the same world as this collider; otherwise the result is
    // null, as for a static collider.
    return rb && rb->world_ && rb->world_ == world_ ? rb : nullptr;
}

Rigidbody* Collider::AttachedRigidbody() const {
    // In a world this is the stored link; outside one the hierarchy is searched, without asking
    // whether the body found is in a world.
    return world_ ? attached_ : GetComponentInParent<Rigidbody>();
}

const std::string& Collider::Tag() const {
    return gameObject().Tag();
}
int Collider::Layer() const {
    return gameObject().Layer();
}
bool Collider::CompareTag(std::string_view tag) const {
    return gameObject().CompareTag(tag);
}

} // namespace bramble
