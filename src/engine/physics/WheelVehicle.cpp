// Cars on raycast wheels: the wheel colliders under one rigid body make one vehicle.
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include <algorithm>

namespace bramble {

using namespace physics_detail;

// Finds the nearest solid thing under a wheel, leaving out the car itself. Null means no hit, and
// the result is then not written.
void* CarRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    struct Query final : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        const btCollisionObject* chassis = nullptr;
        const void* owner = nullptr;
        // Stands in for Bullet's group and mask test instead of adding to it, so collision layers
        // play no part here.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == chassis || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
                return false;
            // A collider attached to the car's own body is passed over, or the wheel would stand
            // on its own car.
            if (o->getUserIndex() == kOwnerCollider)
                return static_cast<const Collider*>(o->getUserPointer())->AttachedRigidbody() != owner;
            // Objects tagged as neither collider nor body are not hit.
            return o->getUserIndex() == kOwnerBody;
        }
    };
    Query q(from, to);
    q.chassis = chassis_;
    q.owner = owner_;
    world_.rayTest(from, to, q);
    if (!q.hasHit()) return nullptr;
    result.m_hitPointInWorld = q.m_hitPointWorld;
    result.m_hitNormalInWorld = q.m_hitNormalWorld.normalized();
    result.m_distFraction = q.m_closestHitFraction;
    return const_cast<btCollisionObject*>(q.m_collisionObject);
}

// --- wheel cars --------------------------------------------------------------------------------

void PhysicsWorld::AddWheel(WheelCollider& w) {
    // A wheel that already has a world is not added twice, so wheels_ holds no duplicates.
    if (w.world_) return;
    w.world_ = this;
    w.body_ = nullptr;
    w.index_ = -1;
    w.hasPose_ = false;
    wheels_.push_back(&w);
    // The wheel gets its body and index only when UpdateCars next rebuilds the cars.
    carsDirty_ = true;
}

void PhysicsWorld::RemoveWheel(WheelCollider& w) {
    if (w.world_ != this) return;
    wheels_.erase(std::remove(wheels_.begin(), wheels_.end(), &w), wheels_.end());
    w.world_ = nullptr;
    w.body_ = nullptr;
    w.index_ = -1;
    w.grounded_ = false;
    // The old car still lists this wheel; the flag makes UpdateCars discard that list before using
    // it.
    carsDirty_ = true;
}

// Rebuilds the cars if wheels came or went, then copies each wheel's current fields into its
// vehicle. Changes to torque, steering or spring therefore count from the next call, while the
// mount point is read only during a rebuild.
void PhysicsWorld::UpdateCars(float dt) {
    auto& cars = impl_->cars;
    if (carsDirty_) {
        carsDirty_ = false;
        // Lets go of bodies that were pinned awake. A plain setActivationState would not replace
        // DISABLE_DEACTIVATION, so the state is forced; bodies that get a car again are pinned
        // below.
        for (auto& car : cars)
            if (car->body->body_) car->body->body_->forceActivationState(ACTIVE_TAG);
        cars.clear();
        for (auto* w : wheels_) {
            Rigidbody* rb = w->GetComponentInParent<Rigidbody>();
            // A body outside this world has no Bullet body to drive here, so its wheels stay
            // without a car.
            w->body_ = rb && rb->world_ == this ? rb : nullptr;
            w->index_ = -1;
            if (!w->body_) continue;
            auto it = std::find_if(cars.begin(), cars.end(), [&](auto& c) { return c->body == w->body_; });
            if (it == cars.end()) {
                auto car = std::make_unique<Impl::Car>();
                car->body = w->body_;
                // The vehicle keeps a plain pointer to the raycaster, so the car owns both.
                car->raycaster = std::make_unique<CarRaycaster>(impl_->world, rb->body_.get(), rb);
                car->vehicle =
                    std::make_unique<btRaycastVehicle>(impl_->tuning, rb->body_.get(), car->raycaster.get());
                // The axis indices for right, up and forward: x, y and z.
                car->vehicle->setCoordinateSystem(0, 1, 2);
                cars.push_back(std::move(car));
                it = cars.end() - 1;
            }
            Impl::Car& car = **it;
            // Bullet wants the mount in body space: for an unrotated body at (0, 1, 0), a wheel at
            // (1, 0.5, 2) mounts at (1, -0.5, 2).
            btTransform toBody = PoseOf(*w->body_).inverse();
            btVector3 mount = toBody * ToBullet(w->transform().Position());
            car.vehicle->addWheel(mount, btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                  std::max(w->suspensionDistance, 0.0f), std::max(w->radius, 0.01f),
                                  impl_->tuning, false);
            // The vehicle appends its wheels in the same order, so one index serves both lists.
            w->index_ = int(car.wheels.size());
            car.wheels.push_back(w);
        }
        // Keeps the chassis from sleeping, because the vehicle's impulses would not wake it and a
        // parked car would ignore its motor.
        for (auto& car : cars)
            car->body->body_->setActivationState(DISABLE_DEACTIVATION);
    }
    for (auto& car : cars) {
        // A kinematic chassis has no mass to carry; the suspension's sums would divide by zero.
        if (car->body->isKinematic_) continue;
        float mass = std::max(car->body->mass_, 1e-3f);
        for (auto* w : car->wheels) {
            btWheelInfo& info = car->vehicle->getWheelInfo(w->index_);
            float radius = std::max(w->radius, 0.01f);
            float travel = std::max(w->suspensionDistance, 0.0f);
            // The vehicle scales suspension values by the chassis mass; the wheel's are in newtons.
            info.m_suspensionStiffness = std::max(w->spring, 0.0f) / mass;
            info.m_wheelsDampingCompression = std::max(w->damper, 0.0f) / mass;
            info.m_wheelsDampingRelaxation = std::max(w->damper, 0.0f) / mass;
            // The limit grows with spring and mass. A spring of 35000, travel 0.3 and mass 1000
            // give 42000 + 100000 = 142000; the floor of 0.1 keeps the spring's share when the
            // travel is very short.
            info.m_maxSuspensionForce =
                std::max(w->spring, 0.0f) * std::max(travel, 0.1f) * 4.0f + mass * 100.0f;
            info.m_suspensionRestLength1 = travel;
            // This one is in centimetres, so 0.3 becomes 30.
            info.m_maxSuspensionTravelCm = travel * 100.0f;
            info.m_wheelsRadius = radius;
            info.m_frictionSlip = std::max(w->friction, 0.0f);
            info.m_rollInfluence = 0.1f;
            // Torque over radius is the force at the rim: 200 at radius 0.5 pushes with 400.
            car->vehicle->applyEngineForce(w->motorTorque / radius, w->index_);
            // The brake is a limit on the rolling impulse of one step.
            car->vehicle->setBrake(std::max(w->brakeTorque, 0.0f) / radius * dt, w->index_);
            car->vehicle->setSteeringValue(w->steerAngle * Mathf::Deg2Rad, w->index_);
        }
        // Run before the step rather than as an action after it, so that the suspension's push
        // and gravity meet in one integration and a car at rest reads zero velocity.
        car->vehicle->updateVehicle(dt);
    }
}

// Copies contact flags and poses out of the vehicles into the wheels, where GetWorldPose and
// IsGrounded find them.
void PhysicsWorld::ReadWheelPoses() {
    for (auto& car : impl_->cars) {
        Quaternion bodyRotation = FromBullet(car->body->body_->getWorldTransform().getRotation());
        for (auto* w : car->wheels) {
            // Placing the wheel clears its contact flag, so that is read first.
            w->grounded_ = car->vehicle->getWheelInfo(w->index_).m_raycastInfo.m_isInContact;
            // False asks for the body's actual transform rather than the interpolated one, in line
            // with bodyRotation above.
            car->vehicle->updateWheelTransform(w->index_, false);
            const btWheelInfo& info = car->vehicle->getWheelInfo(w->index_);
            w->posePosition_ = FromBullet(info.m_worldTransform.getOrigin());
            // Roll comes last in the product so that it turns about the steered axle; swapped, a
            // steered wheel would roll about the body's right axis.
            w->poseRotation_ =
                bodyRotation * Quaternion::AngleAxis(w->steerAngle, Vector3::Up()) *
                Quaternion::AngleAxis(float(info.m_rotation) * Mathf::Rad2Deg, Vector3::Right());
            w->hasPose_ = true;
        }
    }
}

} // namespace bramble
