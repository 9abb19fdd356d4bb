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
// Collision filter groups. Statics only pair with what can move into them. A trigger or a
// static collider that moved lately is awake and pairs with resting triggers too; once it has
// rested a while it goes back to its resting group, so two things that both stand still never
// form a pair at all (their last overlap result is kept by the world, not by the simulation).
constexpr int kGroupDynamic = 1;
constexpr int kGroupStatic = 2;
constexpr int kGroupKinematic = 4;
constexpr int kGroupController = 32;
constexpr int kGroupTrigger = 64;         // an awake trigger
constexpr int kGroupRestingTrigger = 128; // a trigger that has not moved lately
constexpr int kGroupMovedStatic = 256;    // a static collider that moved lately
constexpr int kMaskDynamic = -1;
constexpr int kMaskStatic = kGroupDynamic | kGroupTrigger;
constexpr int kMaskMovedStatic = kGroupDynamic | kGroupTrigger | kGroupRestingTrigger;
constexpr int kMaskKinematic = kGroupDynamic | kGroupTrigger | kGroupRestingTrigger;
constexpr int kMaskController = kGroupDynamic | kGroupTrigger | kGroupRestingTrigger;
constexpr int kMaskTrigger = kGroupDynamic | kGroupStatic | kGroupMovedStatic | kGroupKinematic |
                             kGroupController | kGroupTrigger | kGroupRestingTrigger;
constexpr int kMaskRestingTrigger =
    kGroupDynamic | kGroupMovedStatic | kGroupKinematic | kGroupController | kGroupTrigger;
// Physics ticks without a move before an awake trigger or static collider rests again.
constexpr uint64_t kRestTicks = 10;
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

// Pairs with a trigger are tested only in a step where one side moved or is a body awake in the
// simulation (the stamp of that step is on it); the others keep their last result. A pair
// that is tested is judged on fresh points: a kept point could claim a deep overlap long after a
// teleport carried one shape through and out of the other.
class GatedDispatcher final : public btCollisionDispatcher {
public:
    explicit GatedDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
        setNearCallback(&GatedDispatcher::Near);
    }
    int stamp = 0; // the step being simulated
    // Trigger pairs of round shapes found overlapping in this step, tested without a manifold.
    std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> roundOverlaps;
    bool Moved(const btCollisionObject* o) const { return o->getUserIndex2() == stamp; }
    // Sleeping triggers and statics still get contact points: whether to test is the gate's call.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if ((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE)
            return a->checkCollideWith(b) && b->checkCollideWith(a);
        return btCollisionDispatcher::needsCollision(a, b);
    }

private:
    static void Near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
    btManifoldArray manifolds_;
};

// The box both box queries test with, made alike so they agree on what touches and what overlaps.
struct BoxProbe {
    // False for a centre or size that is not a finite number: such a query finds nothing.
    static bool Valid(Vector3 center, Vector3 halfExtents);
    BoxProbe(Vector3 center, Vector3 halfExtents, const Quaternion& rotation);
    BoxProbe(const BoxProbe&) = delete;
    BoxProbe& operator=(const BoxProbe&) = delete;

    btBoxShape box;
    btCollisionObject object;
};

} // namespace physics_detail

struct PhysicsWorld::Impl {
    struct Car {
        Rigidbody* body = nullptr;
        std::unique_ptr<physics_detail::CarRaycaster> raycaster;
        std::unique_ptr<btRaycastVehicle> vehicle;
        std::vector<WheelCollider*> wheels;
    };

    btDefaultCollisionConfiguration config;
    physics_detail::GatedDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SteppedWorld world{&dispatcher, &broadphase, &solver, &config};
    btRaycastVehicle::btVehicleTuning tuning;
    std::vector<std::unique_ptr<Car>> cars;
    std::vector<std::pair<uint64_t, std::pair<Collider*, Collider*>>> overlaps; // scratch of UpdateContacts
    std::vector<btBroadphasePair*> movedPairs;                                 // scratch of a trigger-only step
    btManifoldArray testedManifolds;                                           // what that step tested
};

} // namespace bramble
