#pragma once
// What the physics world's files share; not for use outside engine/physics.
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SteppedWorld.h"
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace bramble {

namespace physics_detail {
// Collision filter groups. Statics only pair with what can move into them; triggers pair with
// everything, so that a volume without a body still sees a structure moved into it.
constexpr int kGroupDynamic = 1;
constexpr int kGroupStatic = 2;
constexpr int kGroupKinematic = 4;
constexpr int kGroupController = 32;
constexpr int kGroupTrigger = 64;
constexpr int kMaskDynamic = -1;
constexpr int kMaskStatic = kGroupDynamic | kGroupTrigger;
constexpr int kMaskKinematic = kGroupDynamic | kGroupTrigger;
constexpr int kMaskController = kGroupDynamic | kGroupTrigger;
constexpr int kMaskTrigger =
    kGroupDynamic | kGroupStatic | kGroupKinematic | kGroupController | kGroupTrigger;
// Shapes that merely touch do not overlap; this much penetration does.
constexpr float kOverlapDepth = -1e-4f;
// Rays "without end" stop here; far beyond any island.
constexpr float kLongestRay = 1e5f;
// What the user pointer of a simulation object points at.
constexpr int kOwnerCollider = 1;
constexpr int kOwnerBody = 2;

inline Collider* ResolveCollider(const btCollisionObject* o, int child) {
    if (!o) return nullptr;
    if (o->getUserIndex() == kOwnerCollider) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != kOwnerBody) return nullptr;
    const btCollisionShape* s = o->getCollisionShape();
    if (!s || !s->isCompound()) return nullptr;
    auto* cs = static_cast<const btCompoundShape*>(s);
    if (cs->getNumChildShapes() == 0) return nullptr;
    // A triangle index from a mesh inside a compound is no child index; fall back to the first part.
    if (child < 0 || child >= cs->getNumChildShapes()) child = 0;
    return static_cast<Collider*>(cs->getChildShape(child)->getUserPointer());
}

// Suspension rays of a car: they pass through the car's own body and through triggers.
class CarRaycaster final : public btVehicleRaycaster {
public:
    CarRaycaster(btDynamicsWorld& world, const btRigidBody* chassis, const void* chassisOwner)
        : world_(world), chassis_(chassis), owner_(chassisOwner) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
    btDynamicsWorld& world_;
    const btRigidBody* chassis_;
    const void* owner_;
};

inline bool Near(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-8f &&
           std::fabs(a.getRotation().dot(b.getRotation())) > 1.0f - 1e-6f;
}

inline btTransform At(Vector3 p) {
    return btTransform(btQuaternion::getIdentity(), ToBullet(p));
}
} // namespace physics_detail

struct PhysicsWorld::Impl {
    struct Car {
        Rigidbody* body = nullptr;
        std::unique_ptr<physics_detail::CarRaycaster> raycaster;
        std::unique_ptr<btRaycastVehicle> vehicle;
        std::vector<WheelCollider*> wheels;
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SteppedWorld world{&dispatcher, &broadphase, &solver, &config};
    btRaycastVehicle::btVehicleTuning tuning;
    std::vector<std::unique_ptr<Car>> cars;
    std::vector<std::pair<uint64_t, std::pair<Collider*, Collider*>>> overlaps; // scratch of UpdateContacts
};

} // namespace bramble
