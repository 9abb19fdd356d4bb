/*
 * Keeps a body's settings and velocities in its own fields and passes them to the Bullet body
 * while there is one. Enabling adds the component to the device's physics world; disabling or
 * destroying takes it out again. Settings reach Bullet by way of the world through ApplySettings,
 * while velocities, forces and wake calls go straight to the Bullet body.
 */
#include "engine/physics/Rigidbody.h"
#include "engine/core/Device.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsWorld.h"
#include <btBulletDynamicsCommon.h>

namespace bramble {

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (world_) world_->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    if (auto* w = PhysicsWorld::Of(device())) w->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->RemoveBody(*this);
}

void Rigidbody::ApplySettings() {
    // Outside a world the fields alone hold the new value.
    if (world_) world_->ApplyBodySettings(*this);
}

void Rigidbody::SetMass(float mass) {
    // Negated so that NaN, which fails every comparison, is refused as well.
    if (!(mass > 0.0f) || !std::isfinite(mass)) return;
    mass_ = mass;
    ApplySettings();
}

void Rigidbody::SetUseGravity(bool use) {
    if (useGravity_ == use) return;
    useGravity_ = use;
    ApplySettings();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    ApplySettings();
}

void Rigidbody::SetDrag(float drag) {
    drag_ = std::max(0.0f, drag);
    ApplySettings();
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = std::max(0.0f, drag);
    ApplySettings();
}

Vector3 Rigidbody::Velocity() const {
    return body_ ? FromBullet(body_->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    velocity_ = v;
    // On a kinematic body the value is only stored; Bullet's velocity stays as it was.
    if (body_ && !isKinematic_) {
        body_->setLinearVelocity(ToBullet(v));
        body_->activate(true);
    }
}

Vector3 Rigidbody::AngularVelocity() const {
    return body_ ? FromBullet(body_->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    angularVelocity_ = w;
    if (body_ && !isKinematic_) {
        body_->setAngularVelocity(ToBullet(w));
        body_->activate(true);
    }
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!body_ || isKinematic_) return;
    btVector3 f = ToBullet(force);
    switch (mode) {
    case ForceMode::Force:
        body_->applyCentralForce(f);
        break;
    case ForceMode::Acceleration:
        // Multiplying by mass cancels Bullet's division: 10 on a mass of 5 applies a force of 50
        // and accelerates by 10.
        body_->applyCentralForce(f * mass_);
        break;
    case ForceMode::Impulse:
        body_->applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        body_->setLinearVelocity(body_->getLinearVelocity() + f);
        break;
    }
    // Bullet does not wake a body for an applied force, so a sleeping one would not move.
    body_->activate(true);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode) {
    if (!body_ || isKinematic_) return;
    btVector3 f = ToBullet(force);
    // Bullet wants the point as an offset from the centre of mass, in world axes.
    btVector3 rel = ToBullet(worldPoint) - body_->getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force:
        body_->applyForce(f, rel);
        break;
    case ForceMode::Acceleration:
        body_->applyForce(f * mass_, rel);
        break;
    case ForceMode::Impulse:
        body_->applyImpulse(f, rel);
        break;
    case ForceMode::VelocityChange:
        // As an impulse, so the offset adds spin while the centre still gains f whatever the mass.
        body_->applyImpulse(f * mass_, rel);
        break;
    }
    body_->activate(true);
}

bool Rigidbody::IsSleeping() const {
    return body_ && !body_->isActive();
}

void Rigidbody::WakeUp() {
    if (body_) body_->activate(true);
}

} // namespace bramble
