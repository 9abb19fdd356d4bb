/*
 * Tests a caller's short list of colliders against a box, one at a time, with no broadphase
 * search. Null, foreign, trigger-filtered and shapeless candidates drop out first, then those
 * whose bounds miss the box. What the bounds cannot settle goes to Bullet's contactPairTest, where
 * CandidateQuery raises a flag if the candidate itself is hit. Poses are read from the simulation
 * objects, not from the transforms.
 */
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include <algorithm>

namespace bramble {

using namespace physics_detail;

namespace {
// Takes the contacts of one candidate only: a part of a body's compound shares its simulation
// object with the body's other parts.
struct CandidateQuery final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    const Collider* candidate = nullptr;
    bool hit = false;

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Negative distance is penetration: -0.001 counts, while -0.00005 is mere touching and is
        // dropped.
        if (cp.getDistance() >= kOverlapDepth) return 0;
        // Bullet may pass the pair in either order, and the child index must come from the
        // candidate's side.
        bool probeFirst = w0->getCollisionObject() == probe;
        const Collider* c = probeFirst ? ResolveCollider(w1->getCollisionObject(), index1)
                                       : ResolveCollider(w0->getCollisionObject(), index0);
        if (c == candidate) hit = true;
        return 0;
    }
};
} // namespace

std::vector<Collider*> PhysicsWorld::OverlapBoxAmong(const std::vector<Collider*>& candidates, Vector3 center,
                                                     Vector3 halfExtents, const Quaternion& rotation,
                                                     QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    if (!BoxProbe::Valid(center, halfExtents)) return found;
    BoxProbe probe(center, halfExtents, rotation);
    // Only an unrotated box fills its own bounds; a turned one leaves empty corners where a
    // contained shape could miss it.
    const bool upright = probe.object.getWorldTransform().getBasis() == btMatrix3x3::getIdentity();
    btVector3 probeMin, probeMax;
    probe.box.getAabb(probe.object.getWorldTransform(), probeMin, probeMax);
    bool withTriggers = triggers == QueryTriggerInteraction::UseGlobal ? settings_.queriesHitTriggers
                                                                        : triggers != QueryTriggerInteraction::Ignore;
    for (Collider* c : candidates) {
        // Non-null candidates must still be alive, as their fields are read here.
        if (!c || c->world_ != this || (!withTriggers && c->IsTrigger())) continue;
        // A compound's bounds enclose all its parts, so the containment shortcut below also holds
        // for a single part.
        btCollisionObject* object = c->partOf_ ? c->partOf_->body_.get() : c->object_.get();
        if (!object || !object->getCollisionShape()) continue;
        btVector3 min, max;
        object->getCollisionShape()->getAabb(object->getWorldTransform(), min, max);
        if (!TestAabbAgainstAabb2(probeMin, probeMax, min, max)) continue;
        // Wholly inside an upright box, a shape overlaps it deeply: no narrowphase needed.
        if (upright && min.x() >= probeMin.x() && min.y() >= probeMin.y() && min.z() >= probeMin.z() &&
            max.x() <= probeMax.x() && max.y() <= probeMax.y() && max.z() <= probeMax.z()) {
            found.push_back(c);
            continue;
        }
        CandidateQuery q;
        q.probe = &probe.object;
        q.candidate = c;
        impl_->world.contactPairTest(&probe.object, object, q);
        if (q.hit) found.push_back(c);
    }
    // Sorting by serial also brings repeated candidates together, which unique needs to drop them.
    std::sort(found.begin(), found.end(), [](Collider* a, Collider* b) { return a->serial_ < b->serial_; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

} // namespace bramble
