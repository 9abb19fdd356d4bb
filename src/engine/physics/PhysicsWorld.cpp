/*
 * Runs a Bullet simulation for a device, answers ray and box queries, and reports trigger overlaps
 * to components. A collider either has a collision object of its own or is a part of a body's
 * compound shape. Unless nothing is awake or moved, a tick takes in moved transforms, steps Bullet
 * or tests just the moved trigger pairs, writes body poses back and then delivers enter and exit
 * callbacks. Step stamps mark what moved; moved_ and fullStep_ decide whether a tick is skipped or
 * shortened. Callbacks can change the world, so the step's records are settled before they run.
 */
#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Device.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/RoundOverlap.h"
#include "engine/physics/WheelCollider.h"
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <cmath>
#include <optional>

namespace bramble {

using namespace physics_detail;

namespace {
bool Accepts(const Collider& c, LayerMask mask, bool triggers) {
    return (triggers || !c.IsTrigger()) && mask.Contains(c.Layer());
}

// The coarse filter, run on whole objects before any shape test. A body passes whatever the mask
// says, because its parts can differ in layer; the result callbacks apply Accepts to the part that
// was hit. An object with neither owner mark is skipped.
bool ProxyMayPass(const btBroadphaseProxy* proxy, LayerMask mask, bool triggers) {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == kOwnerCollider)
        return Accepts(*static_cast<Collider*>(o->getUserPointer()), mask, triggers);
    return o->getUserIndex() == kOwnerBody; // parts are checked one by one
}

// Collects the hits of one ray, in one of two ways. Normally it keeps the nearest hit and shortens
// the ray to it; with all set it stores each accepted hit and leaves the ray at full length.
// Bullet measures hits as fractions of from..to, so a fraction of 0.25 on a ray of length 100 is a
// distance of 25.
struct RayQuery final : btCollisionWorld::RayResultCallback {
    LayerMask mask;
    bool triggers = true;
    bool all = false;
    btVector3 from, to;
    float length = 0;
    RaycastHit best;
    std::vector<RaycastHit> hits;
    const Collider* ignore = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (ignore && o->getUserIndex() == kOwnerCollider && o->getUserPointer() == ignore) return false;
        return ProxyMayPass(proxy, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound shape Bullet passes the child's index in m_triangleIndex, which is how a
        // hit on a body is traced back to one collider. Without shape info there is no child,
        // hence -1.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = ResolveCollider(r.m_collisionObject, child);
        // Returning the fraction unchanged leaves the ray as long as it was, so a part that is
        // filtered out does not hide what stands behind it.
        if (!c || !Accepts(*c, mask, triggers)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit h;
        h.point = FromBullet(from.lerp(to, r.m_hitFraction));
        // A zero normal is passed on as it is, since normalizing it would divide by zero.
        h.normal = FromBullet(n.fuzzyZero() ? n : n.normalized());
        h.distance = float(r.m_hitFraction) * length;
        h.collider = c;
        // m_collisionObject stays unset in this mode, so the result has to be read from hits and
        // not from best.
        if (all) {
            hits.push_back(h);
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = h;
        return r.m_hitFraction;
    }
};

// A box hit from outside is answered exactly by its slabs; Bullet's general ray-against-convex
// test (an iterative cast) costs as much as a shape sweep, and the ground under wheels and feet is
// mostly boxes. Anything else, or a ray starting inside, goes to Bullet as before.
enum class BoxRay { Miss, Hit, Unanswered };
// Works in the box's own space, where each axis gives the span of ray fractions between two faces,
// and the hit is where the last span is entered. For half size 1 and a ray from x = -5 to x = 5,
// the x span is 0.4 to 0.6, so the fraction is 0.4 and the normal is -x. The outputs are written
// only on Hit.
BoxRay RayIntoBox(const btBoxShape& box, const btTransform& at, const btVector3& from, const btVector3& to,
                  btScalar& fraction, btVector3& normal) {
    btVector3 f = at.invXform(from), d = at.invXform(to) - f;
    btVector3 half = box.getHalfExtentsWithMargin();
    if (std::abs(f.x()) <= half.x() && std::abs(f.y()) <= half.y() && std::abs(f.z()) <= half.z())
        return BoxRay::Unanswered; // what a ray from inside meets is Bullet's answer, as ever
    btScalar near = 0, far = 1;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // The ray runs along this pair of faces and the division below would blow up. It either
        // lies outside them for its whole length, a miss, or between them, where this axis sets no
        // limit.
        if (std::abs(d[i]) < btScalar(1e-12)) {
            if (std::abs(f[i]) > half[i]) return BoxRay::Miss;
            continue;
        }
        btScalar a = (-half[i] - f[i]) / d[i], b = (half[i] - f[i]) / d[i];
        if (a > b) std::swap(a, b);
        // The axis entered last is the face the ray comes in through, so it is remembered for the
        // normal.
        if (a > near) {
            near = a;
            axis = i;
        }
        far = std::min(far, b);
        // One span is left before another is entered, so at no point is the ray inside all three.
        if (near > far) return BoxRay::Miss;
    }
    if (axis < 0) return BoxRay::Miss;
    btVector3 n(0, 0, 0);
    // The face that was hit looks back against the ray: moving towards +x it enters through the -x
    // face.
    n[axis] = d[axis] > 0 ? -1 : 1;
    fraction = near;
    normal = at.getBasis() * n;
    return BoxRay::Hit;
}

// One ray against one object the broadphase offered.
void RayAgainst(RayQuery& q, btCollisionObject* o, const btTransform& from, const btTransform& to) {
    // Nothing can be nearer than fraction 0, so the rest of the objects are passed over. The
    // filter must be asked here because rayTestSingle does not ask it.
    if (q.m_closestHitFraction == btScalar(0) || !q.needsCollision(o->getBroadphaseHandle())) return;
    const btCollisionShape* shape = o->getCollisionShape();
    btScalar fraction = 1;
    btVector3 normal;
    BoxRay box = shape->getShapeType() == BOX_SHAPE_PROXYTYPE
                     ? RayIntoBox(*static_cast<const btBoxShape*>(shape), o->getWorldTransform(), q.from, q.to,
                                  fraction, normal)
                     : BoxRay::Unanswered;
    if (box == BoxRay::Unanswered) {
        btCollisionWorld::rayTestSingle(from, to, o, shape, o->getWorldTransform(), q);
    } else if (box == BoxRay::Hit && fraction < q.m_closestHitFraction) {
        // The normal has already been turned into world space, which the true below says; without
        // shape info the child resolves to -1.
        btCollisionWorld::LocalRayResult r(o, nullptr, normal, fraction);
        q.addSingleResult(r, true);
    }
}

// Walks the broadphase as Bullet's own rayTest does, but with RayAgainst as the visitor so that
// boxes take the short way. The direction must not be zero; the callers refuse such rays before
// they get here.
void CastRay(btCollisionWorld& world, RayQuery& q) {
    struct Visit final : btBroadphaseRayCallback {
        RayQuery* q = nullptr;
        btTransform from, to;
        bool process(const btBroadphaseProxy* proxy) override {
            RayAgainst(*q, static_cast<btCollisionObject*>(proxy->m_clientObject), from, to);
            return true;
        }
    } visit;
    visit.q = &q;
    visit.from = At(FromBullet(q.from));
    visit.to = At(FromBullet(q.to));
    btVector3 dir = (q.to - q.from).normalized();
    // The broadphase multiplies by the inverse direction to test boxes, and a component of 0 gets
    // a huge number in place of a division by zero. For a ray straight down, y gives -1 with sign
    // 1 and the other two give BT_LARGE_FLOAT.
    for (int i = 0; i < 3; ++i)
        visit.m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
    for (int i = 0; i < 3; ++i)
        visit.m_signs[i] = visit.m_rayDirectionInverse[i] < 0;
    // The direction has unit length, so this limit is the ray's length in world units and not a
    // fraction.
    visit.m_lambda_max = dir.dot(q.to - q.from);
    world.getBroadphase()->rayTest(q.from, q.to, visit);
}

// Gathers the distinct colliders that a probe object touches. The probe itself is never part of
// the result; it is compared by address to tell which side of a contact is the found one.
struct OverlapQuery final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    LayerMask mask;
    bool triggers = true;
    std::vector<Collider*> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ProxyMayPass(proxy, mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet's contact distance is negative when shapes penetrate, so this drops contacts that
        // are not deep enough to count as an overlap. The trigger code uses the same limit.
        if (cp.getDistance() >= kOverlapDepth) return 0;
        // Bullet may hand over the two objects in either order, and the index must be taken from
        // the same side as the object.
        bool probeFirst = w0->getCollisionObject() == probe;
        Collider* c = probeFirst ? ResolveCollider(w1->getCollisionObject(), index1)
                                 : ResolveCollider(w0->getCollisionObject(), index0);
        // A collider usually yields several contact points, so it is added just the first time.
        if (c && Accepts(*c, mask, triggers) && std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
        return 0;
    }
};
} // namespace

// A trigger overlap the world knows of. The Refs read as null once a collider is destroyed, while
// the serials stay, so RemoveCollider can still tell which side is the one leaving.
struct PhysicsWorld::Pair {
    Ref<Collider> a, b;
    uint32_t serialA = 0, serialB = 0;
    bool entered = false; // enter was delivered, so leaving must be too
};

// Called by Bullet for each candidate pair. Pairs that can push each other take Bullet's default
// path. Pairs with a trigger are tested only when a side carries this step's stamp: round shapes
// by direct calculation into roundOverlaps, the others by Bullet's contact algorithm into
// manifolds. UpdateContacts reads both.
void GatedDispatcher::Near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    auto& self = static_cast<GatedDispatcher&>(d);
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE))
        return defaultNearCallback(pair, d, info);
    if (!self.Moved(a) && !self.Moved(b)) return;
    if (a->getUserIndex() == kOwnerCollider && b->getUserIndex() == kOwnerCollider)
        if (std::optional<bool> overlap = RoundOverlap(*a, *b, kOverlapDepth)) {
            if (*overlap) self.roundOverlaps.emplace_back(a, b);
            return;
        }
    btCollisionObjectWrapper wa(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wb(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
    if (!pair.m_algorithm) pair.m_algorithm = d.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!pair.m_algorithm) return;
    // Manifolds keep their points between steps. They are emptied before the test so that what
    // UpdateContacts finds in them comes from this test and not from an earlier pose.
    self.manifolds_.resize(0);
    pair.m_algorithm->getAllContactManifolds(self.manifolds_);
    for (int i = 0; i < self.manifolds_.size(); ++i)
        self.manifolds_[i]->clearManifold();
    btManifoldResult result(&wa, &wb);
    pair.m_algorithm->processCollision(&wa, &wb, info, &result);
}

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) : settings_(settings), impl_(std::make_unique<Impl>()) {
    impl_->world.setGravity(ToBullet(settings_.gravity));
    // Bullet then refreshes the bounding boxes of active objects only. Code that moves a resting
    // object has to call updateSingleAabb itself, or the broadphase would go on using the old box.
    impl_->world.setForceUpdateAllAabbs(false);
    // Triggers are static objects here, so pairs of two static objects are expected; the flag set
    // beforehand keeps a debug build of Bullet from warning about them.
    impl_->dispatcher.setDispatcherFlags(impl_->dispatcher.getDispatcherFlags() |
                                         btCollisionDispatcher::CD_STATIC_STATIC_REPORTED);
}

PhysicsWorld::~PhysicsWorld() {
    // Normally every component has left already (the device destroys its objects first).
    impl_->cars.clear();
    for (auto* w : wheels_)
        w->world_ = nullptr, w->body_ = nullptr;
    // Components may outlive the world, so each loses its pointers into it. No exit callbacks are
    // delivered from here.
    for (auto& e : entries_) {
        Collider& c = *e.collider;
        if (c.object_) impl_->world.removeCollisionObject(c.object_.get());
        c.object_.reset();
        c.world_ = nullptr;
        c.partOf_ = nullptr;
        c.attached_ = nullptr;
    }
    for (auto* rb : bodies_) {
        impl_->world.removeRigidBody(rb->body_.get());
        rb->body_.reset();
        rb->shape_.reset();
        rb->parts_.clear();
        rb->world_ = nullptr;
    }
    // The collider shapes go last because the bodies' compound shapes, released above, hold raw
    // pointers to them.
    for (auto& e : entries_)
        e.collider->shape_.reset();
}

PhysicsWorld* PhysicsWorld::Of(Device& device) {
    return device.GetModule<PhysicsWorld>();
}

btDiscreteDynamicsWorld& PhysicsWorld::Bullet() {
    return impl_->world;
}

size_t PhysicsWorld::SimulationPairCount() {
    return size_t(impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
}

void PhysicsWorld::SetGravity(Vector3 g) {
    settings_.gravity = g;
    impl_->world.setGravity(ToBullet(g));
    // Bullet passes new gravity on to active bodies only. Sleeping ones are set here and woken, or
    // they would stay at rest under the old gravity.
    for (auto* rb : bodies_) {
        if (rb->isKinematic_ || !rb->useGravity_) continue;
        rb->body_->setGravity(ToBullet(g));
        rb->body_->activate(true);
    }
}

// --- poses -------------------------------------------------------------------------------------

btTransform PhysicsWorld::PoseOf(const Collider& c) {
    const Transform& t = c.transform();
    // The centre is scaled, then turned with the object: centre (0, 1, 0) at scale 2 lies 2 units
    // along the object's own up axis. The scale is not in the returned pose, as BuildShape puts it
    // into the shape.
    Vector3 center = Vector3::Scale(c.LocalCenter(), t.LossyScale());
    // An upright collider ignores the object's rotation altogether, for its offset as well as its
    // shape.
    if (c.KeepsUpright()) return At(t.Position() + center);
    Quaternion r = t.Rotation();
    return btTransform(ToBullet(r), ToBullet(t.Position() + r * center));
}

btTransform PhysicsWorld::PoseOf(const Rigidbody& rb) {
    // The body's origin is the transform's position, which Bullet also takes as the centre of
    // mass.
    const Transform& t = rb.transform();
    return btTransform(ToBullet(t.Rotation()), ToBullet(t.Position()));
}

// --- colliders ---------------------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.world_) return;
    c.world_ = this;
    // A collider gets a new serial each time it joins, so the pair keys made from it cannot be
    // mistaken for those of its earlier stay.
    c.serial_ = ++nextSerial_;
    // The slot is the collider's index in entries_. It gives SyncPoses its entry at once, and
    // removal must keep it correct for the entry that is moved.
    c.slot_ = entries_.size();
    entries_.push_back({&c, &c.transform(), 0});
    c.transform().Track(true);
    RebuildCollider(c);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    if (c.world_ != this) return;
    // Read before it is cleared below, because the exits at the end are also delivered to the
    // body's object.
    Rigidbody* body = c.attached_;
    DetachCollider(c);
    c.shape_.reset();
    size_t slot = c.slot_;
    // The last entry fills the gap, so removal costs the same however many there are. Removing
    // slot 2 of 10 puts entry 9 in slot 2 and its slot_ follows; for the last slot this copies the
    // entry onto itself.
    entries_[slot] = entries_.back();
    entries_[slot].collider->slot_ = slot;
    entries_.pop_back();
    c.transform().Track(false);
    c.world_ = nullptr;
    c.attached_ = nullptr;
    moved_ = fullStep_ = true;
    // Leaving the world ends every overlap it had, with the exits delivered now while both
    // colliders still exist.
    std::vector<std::unique_ptr<Pair>> ended;
    // The loop runs over a copy since TakePair erases from pairKeys_. The pairs are all taken out
    // before the first callback, so a callback cannot find a half-removed collider among the
    // records.
    for (uint64_t key : std::vector<uint64_t>(c.pairKeys_))
        if (auto p = TakePair(key)) ended.push_back(std::move(p));
    c.pairKeys_.clear();
    Ref<Collider> self(&c);
    for (auto& p : ended) {
        if (!p->entered) continue;
        Collider* other = p->serialA == c.serial_ ? p->b.Get() : p->a.Get();
        if (!other || !self) continue;
        Deliver(*other, other->AttachedRigidbody(), c, false);
        if (Ref<Collider>(other) && self) Deliver(c, body, *other, false);
    }
}

// Takes the collider out of the simulation but leaves its shape, which the caller may free or
// replace only after this returns. For a part of a body that means rebuilding the compound without
// it first, since the compound points at the shape.
void PhysicsWorld::DetachCollider(Collider& c) {
    if (c.object_) {
        impl_->world.removeCollisionObject(c.object_.get());
        c.object_.reset();
    }
    if (c.awake_) {
        c.awake_ = false;
        awake_.erase(std::remove(awake_.begin(), awake_.end(), &c), awake_.end());
    }
    if (Rigidbody* rb = c.partOf_) {
        rb->parts_.erase(std::remove(rb->parts_.begin(), rb->parts_.end(), &c), rb->parts_.end());
        c.partOf_ = nullptr;
        c.childIndex_ = -1;
        RebuildBody(*rb);
    }
}

// Builds the collider's shape and its place in the simulation from scratch, for a new collider and
// whenever its scale, body or size changed. The old place is given up first, so a collider never
// has an object of its own and a place in a body at once.
void PhysicsWorld::RebuildCollider(Collider& c) {
    if (c.world_ != this) return;
    DetachCollider(c);
    Rigidbody* rb = c.FindBody();
    c.attached_ = rb;
    Vector3 scale = c.transform().LossyScale();
    c.shape_ = c.BuildShape(scale);
    if (!c.shape_) c.shape_ = std::make_unique<btEmptyShape>();
    c.shape_->setUserPointer(&c);
    c.shapeScale_ = scale;
    // Passes the radius and height that the shape was built with to the controller's record,
    // against which ColliderMoved later compares.
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) cc->Dimensions(cc->builtRadius_, cc->builtHeight_);
    // Solid colliders under a body join its compound and move with it. Triggers keep an object of
    // their own even under a body, as do those that stand alone.
    if (rb && !c.isTrigger_ && !c.StandsAlone()) {
        rb->parts_.push_back(&c);
        c.partOf_ = rb;
        RebuildBody(*rb);
    } else {
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(c.shape_.get());
        obj->setWorldTransform(PoseOf(c));
        obj->setUserPointer(&c);
        obj->setUserIndex(kOwnerCollider);
        // Triggers sleep: whether their pairs are tested is the dispatcher's gate, not activity.
        if (c.isTrigger_) {
            obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
            obj->setActivationState(ISLAND_SLEEPING);
        } else if (c.StandsAlone()) {
            // Kinematic, since it is placed by its transform and not by the solver, and kept from
            // falling asleep.
            obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            obj->setActivationState(DISABLE_DEACTIVATION);
        } else {
            obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            obj->setActivationState(ISLAND_SLEEPING);
        }
        c.object_ = std::move(obj);
        // A new collider is a moved one: it is tested against what stands around it.
        c.awake_ = !c.StandsAlone();
        // A collider that stands alone is never on this list, and its filter group does not depend
        // on being awake.
        if (c.awake_) awake_.push_back(&c);
        c.addedTick_ = ticks_;
        // awake_ must be set by now, because the filter group given to Bullet depends on it.
        AddToSimulation(c);
        MarkMoved(c);
    }
    // The pose was just taken, so SyncPoses need not treat this version of the transform as
    // another move.
    entries_[c.slot_].version = c.transform().Version();
    moved_ = fullStep_ = true;
}

namespace {
// Chooses the broadphase filter by kind and, for triggers and fixed colliders, by whether they are
// awake. The controller values set first stand for those that stand alone.
void GroupOf(bool trigger, bool standsAlone, bool awake, int& group, int& mask) {
    group = kGroupController, mask = kMaskController;
    if (trigger) {
        group = awake ? kGroupTrigger : kGroupRestingTrigger;
        mask = awake ? kMaskTrigger : kMaskRestingTrigger;
    } else if (!standsAlone) {
        group = awake ? kGroupMovedStatic : kGroupStatic;
        mask = awake ? kMaskMovedStatic : kMaskStatic;
    }
}

// Drops the pairs whose sides no longer want each other (one went back to rest).
struct FilteredPairs final : btOverlapCallback {
    btOverlappingPairCache* cache = nullptr;
    bool processOverlap(btBroadphasePair& pair) override {
        // Returning true tells Bullet's pair cache to remove the pair.
        return !cache->needsBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
    }
};
} // namespace

void PhysicsWorld::AddToSimulation(Collider& c) {
    int group = 0, mask = 0;
    GroupOf(c.isTrigger_, c.StandsAlone(), c.awake_, group, mask);
    impl_->world.addCollisionObject(c.object_.get(), group, mask);
}

// The group changes in place. Waking finds the new pairs at once; the pairs of those that went
// to rest are dropped in one pass over the pairs after the last of them (RestQuietColliders).
// The world's overlap records stay either way: a pair is judged again only once one side moves.
void PhysicsWorld::SetAwake(Collider& c, bool awake) {
    // Parts of a body have no object and nothing to change here. When a collider goes to rest, its
    // entry in awake_ is left for RestQuietColliders, which drops it while compacting the list.
    if (c.awake_ == awake || !c.object_ || c.StandsAlone()) return;
    c.awake_ = awake;
    if (awake) awake_.push_back(&c);
    btBroadphaseProxy* proxy = c.object_->getBroadphaseHandle();
    if (!proxy) return;
    GroupOf(c.isTrigger_, c.StandsAlone(), awake, proxy->m_collisionFilterGroup,
            proxy->m_collisionFilterMask);
    // The box is unchanged, so an ordinary update would find nothing to do. Forcing it makes the
    // broadphase look again for overlaps under the new group.
    if (awake)
        impl_->broadphase.setAabbForceUpdate(proxy, proxy->m_aabbMin, proxy->m_aabbMax, &impl_->dispatcher);
    else
        purgePairs_ = true;
}

// The simulation object is tested in the coming step, and the collider's pairs judged after it.
void PhysicsWorld::Stamp(btCollisionObject& o, Collider* c) {
    // The stamp is the number of the coming step: after 41 steps it is 42, the value OnPhysicsStep
    // gives the dispatcher. Once that step is done, new moves get 43 and old stamps no longer
    // match, so nothing has to be reset. The mask keeps the number from turning negative as an
    // int.
    const int stamp = int((simulatedSteps_ + 1) & 0x7fffffff);
    o.setUserIndex2(stamp);
    moved_ = true;
    if (o.getUserIndex() == kOwnerBody) fullStep_ = true;
    // Queues the collider for UpdateContacts once per step, however often it moves.
    if (c && c->movedStamp_ != stamp) {
        c->movedStamp_ = stamp;
        movedColliders_.emplace_back(c);
    }
}

void PhysicsWorld::MarkMoved(Collider& c) {
    if (c.object_) {
        Stamp(*c.object_, &c);
        // Placed before its first step has been taken (made, then put where it goes; such moves
        // are taken in at the start of that step), a collider needs that one test only and rests
        // after it unless it moves again: a plot loading thousands of them in a dense build
        // would otherwise hold all their pairs for many steps.
        c.lastMovedTick_ = ticks_ - c.addedTick_ <= 1 ? c.addedTick_ + 1 - kRestTicks : ticks_;
        if (!c.awake_) SetAwake(c, true);
    } else if (c.partOf_ && c.partOf_->body_) {
        // A part cannot move alone in the simulation, so the whole body counts as moved.
        MarkMoved(*c.partOf_);
    }
}

void PhysicsWorld::MarkMoved(Rigidbody& rb) {
    if (!rb.body_) return;
    Stamp(*rb.body_, nullptr);
    // The parts share the body's one object, but trigger pairs are kept per collider, so each part
    // has to be queued.
    for (Collider* part : rb.parts_)
        Stamp(*rb.body_, part);
}

void PhysicsWorld::RestQuietColliders() {
    // Compacts awake_ in place: those still awake move to the front in their old order and the
    // tail is cut off.
    size_t kept = 0;
    for (size_t i = 0; i < awake_.size(); ++i) {
        Collider* c = awake_[i];
        // A collider added at tick 100 and placed before its first step has lastMovedTick_ 101 -
        // kRestTicks, so it rests at tick 102. One moved at tick 200 stays awake through tick 200
        // + kRestTicks.
        if (ticks_ - c->lastMovedTick_ > kRestTicks)
            SetAwake(*c, false);
        else
            awake_[kept++] = c;
    }
    awake_.resize(kept);
    // One pass over the pairs serves all the colliders that went to rest, and is left out when
    // none did.
    if (!purgePairs_) return;
    purgePairs_ = false;
    FilteredPairs purge;
    purge.cache = impl_->broadphase.getOverlappingPairCache();
    purge.cache->processAllOverlappingPairs(&purge, &impl_->dispatcher);
}

void PhysicsWorld::ColliderMoved(Collider& c) {
    Vector3 scale = c.transform().LossyScale();
    // The scale is built into the shape and the body decides whose compound it belongs to, so a
    // change in either cannot be handled by setting a new pose.
    bool rebuild = !(scale == c.shapeScale_) || c.FindBody() != c.attached_;
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) {
        float r = 0, s = 0;
        cc->Dimensions(r, s);
        rebuild = rebuild || r != cc->builtRadius_ || s != cc->builtHeight_;
    }
    if (rebuild) {
        RebuildCollider(c);
        return;
    }
    if (c.object_) {
        // Set again where it stands (a script placing it every frame) is no move: the world stays
        // idle. Small steps still add up, as they are measured from the pose last taken.
        btTransform pose = PoseOf(c);
        if (Near(pose, c.object_->getWorldTransform())) return;
        c.object_->setWorldTransform(pose);
        // Must follow the new pose: the world does not refresh the boxes of resting objects by
        // itself, and the pair search of the step works on these boxes.
        impl_->world.updateSingleAabb(c.object_.get());
        MarkMoved(c);
    } else if (Rigidbody* rb = c.partOf_) {
        auto* cs = static_cast<btCompoundShape*>(rb->shape_.get());
        // The part's pose as seen from its body. With the body at (10, 0, 0), unturned, and the
        // part at (12, 0, 0) it is (2, 0, 0). When both move together it stays the same, and
        // moving the body is left to PushBodyPose.
        btTransform rel = PoseOf(*rb).inverse() * PoseOf(c);
        if (c.childIndex_ >= 0 && c.childIndex_ < cs->getNumChildShapes() &&
            !Near(rel, cs->getChildTransform(c.childIndex_))) {
            // The true makes the compound recompute its own bounds, from which the world box on
            // the next line is derived.
            cs->updateChildTransform(c.childIndex_, rel, true);
            impl_->world.updateSingleAabb(rb->body_.get());
            MarkMoved(*rb);
        }
    }
}

// --- bodies ------------------------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.world_) return;
    rb.world_ = this;
    rb.slot_ = bodies_.size();
    bodies_.push_back(&rb);
    rb.transform().Track(true);
    // Bullet needs some shape from the start. The colliders found below replace it through
    // RebuildCollider and RebuildBody; a body without any keeps the empty one.
    rb.shape_ = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, nullptr, rb.shape_.get(), btVector3(0, 0, 0));
    rb.body_ = std::make_unique<btRigidBody>(info);
    rb.body_->setUserPointer(&rb);
    rb.body_->setUserIndex(kOwnerBody);
    btTransform pose = PoseOf(rb);
    rb.body_->setWorldTransform(pose);
    rb.body_->setInterpolationWorldTransform(pose);
    rb.syncedVersion_ = rb.transform().Version();
    ApplyBodySettings(rb);
    if (!rb.isKinematic_) {
        // Restores what RemoveBody saved or what was set beforehand. A kinematic body is skipped,
        // its velocity having been zeroed by ApplyBodySettings.
        rb.body_->setLinearVelocity(ToBullet(rb.velocity_));
        rb.body_->setAngularVelocity(ToBullet(rb.angularVelocity_));
    }
    // Colliders below this object may have stood on their own or ridden on a body further up.
    // Those whose body is now a different one are rebuilt, and the others are left alone.
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>())
        if (c->world_ == this && c->FindBody() != c->attached_) RebuildCollider(*c);
    carsDirty_ = true;
    moved_ = fullStep_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    if (rb.world_ != this) return;
    // The cars on this body go first, while it still exists, and their wheels forget it.
    // carsDirty_ asks for the list to be worked out again.
    auto& cars = impl_->cars;
    for (auto it = cars.begin(); it != cars.end();) {
        if ((*it)->body == &rb) {
            for (auto* w : (*it)->wheels)
                w->body_ = nullptr, w->index_ = -1;
            it = cars.erase(it);
        } else {
            ++it;
        }
    }
    carsDirty_ = true;
    // Saved before the Bullet body is destroyed, so that AddBody can give the same motion back.
    rb.velocity_ = FromBullet(rb.body_->getLinearVelocity());
    rb.angularVelocity_ = FromBullet(rb.body_->getAngularVelocity());
    // With partOf_ cleared, the RebuildCollider calls below do not turn back to this body to
    // rebuild its compound.
    for (Collider* c : rb.parts_)
        c->partOf_ = nullptr, c->childIndex_ = -1;
    rb.parts_.clear();
    impl_->world.removeRigidBody(rb.body_.get());
    rb.body_.reset();
    rb.shape_.reset();
    size_t slot = rb.slot_;
    bodies_[slot] = bodies_.back();
    bodies_[slot]->slot_ = slot;
    bodies_.pop_back();
    rb.transform().Track(false);
    rb.world_ = nullptr;
    // What rode on it stands on its own now (or on a body further up).
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>(true))
        if (c->world_ == this && (c->attached_ == &rb || c->partOf_ == &rb)) RebuildCollider(*c);
    moved_ = fullStep_ = true;
}

// Makes the body's compound shape anew from its parts and puts the body back into the world. The
// part shapes are borrowed and stay owned by their colliders.
void PhysicsWorld::RebuildBody(Rigidbody& rb) {
    btRigidBody* body = rb.body_.get();
    if (!body) return;
    std::unique_ptr<btCollisionShape> shape;
    if (rb.parts_.empty()) {
        shape = std::make_unique<btEmptyShape>();
    } else {
        // The first argument turns on a bounding tree over the children, which happens from five
        // parts up; the second just reserves room.
        auto compound = std::make_unique<btCompoundShape>(rb.parts_.size() > 4, int(rb.parts_.size()));
        btTransform inverse = PoseOf(rb).inverse();
        for (size_t i = 0; i < rb.parts_.size(); ++i) {
            Collider* c = rb.parts_[i];
            // The index must match the order in which children are added, since ColliderMoved uses
            // it to move the right child.
            c->childIndex_ = int(i);
            compound->addChildShape(inverse * PoseOf(*c), c->shape_.get());
        }
        shape = std::move(compound);
    }
    // Taking the body out drops the pairs and contacts made with the old shape. ApplyBodySettings
    // below adds it again.
    if (body->getBroadphaseHandle()) impl_->world.removeRigidBody(body);
    body->setCollisionShape(shape.get());
    rb.shape_ = std::move(shape); // the old shape goes only now that nothing points at it
    ApplyBodySettings(rb);
    moved_ = fullStep_ = true;
}

void PhysicsWorld::ApplyBodySettings(Rigidbody& rb) {
    btRigidBody* b = rb.body_.get();
    if (!b) return;
    // Bullet fixes the filter group when a body is added, and a body changing between kinematic
    // and dynamic needs another one, so it is removed here and added again below.
    if (b->getBroadphaseHandle()) impl_->world.removeRigidBody(b);
    int flags = b->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    int group = kGroupDynamic, mask = kMaskDynamic;
    if (rb.isKinematic_) {
        // Bullet marks a body of mass zero as static, so the kinematic flags have to be written
        // after this call.
        b->setMassProps(0, btVector3(0, 0, 0));
        b->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        group = kGroupKinematic;
        mask = kMaskKinematic;
    } else {
        // A stand-by inertia for a body without parts, so that it can still turn: a mass of 50
        // gives 5 on each axis. A compound with children computes its own.
        btVector3 inertia(1, 1, 1);
        inertia *= rb.mass_ * 0.1f;
        if (rb.shape_->isCompound() &&
            static_cast<btCompoundShape*>(rb.shape_.get())->getNumChildShapes() > 0)
            rb.shape_->calculateLocalInertia(rb.mass_, inertia);
        b->setCollisionFlags(flags);
        b->setMassProps(rb.mass_, inertia);
        b->updateInertiaTensor();
    }
    // Has to be set before the body is added, because adding gives the world's gravity to a
    // dynamic body without this flag.
    int bodyFlags = b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    if (!rb.useGravity_) bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
    b->setFlags(bodyFlags);
    // Bullet scales velocity by (1 - damping) to the power of dt, so this form yields exp(-drag *
    // dt) whatever the step length. A drag of 0.5 gives a damping of about 0.39, leaving about 61
    // percent of the speed after one second.
    b->setDamping(1.0f - std::exp(-rb.drag_), 1.0f - std::exp(-rb.angularDrag_));
    impl_->world.addRigidBody(b, group, mask);
    MarkMoved(rb);
    // The body keeps its own gravity value, so one left from an earlier setting has to be cleared.
    if (!rb.useGravity_ || rb.isKinematic_) b->setGravity(btVector3(0, 0, 0));
    if (!rb.isKinematic_) b->activate(true);
    // A body that carries a car must not fall asleep, and the activation above would otherwise let
    // it.
    for (auto& car : impl_->cars)
        if (car->body == &rb) b->setActivationState(DISABLE_DEACTIVATION);
    moved_ = fullStep_ = true;
}

void PhysicsWorld::PushBodyPose(Rigidbody& rb) {
    btRigidBody* b = rb.body_.get();
    btTransform pose = PoseOf(rb);
    // Setting a transform teleports, kinematic or not: no velocity is made up from the jump.
    b->setWorldTransform(pose);
    b->setInterpolationWorldTransform(pose);
    b->activate(true);
    impl_->world.updateSingleAabb(b);
    MarkMoved(rb);
}

// --- the step ----------------------------------------------------------------------------------

void PhysicsWorld::SyncPoses(Device& device) {
    // Only the transforms that moved are visited, however many the world holds.
    device.TakeMovedTracked(movedTransforms_);
    for (Transform* t : movedTransforms_)
        for (const auto& component : t->gameObject().Components()) {
            if (auto* c = dynamic_cast<Collider*>(component.get()); c && c->world_ == this) {
                Entry& e = entries_[c->slot_];
                // RebuildCollider has already taken in this version, for instance when the
                // collider was added this tick.
                if (e.version == t->Version()) continue;
                e.version = t->Version();
                ColliderMoved(*c);
            } else if (auto* rb = dynamic_cast<Rigidbody*>(component.get()); rb && rb->world_ == this) {
                // WriteBackBodies records the version it produced, so the simulation's own motion
                // is not mistaken for a placement and pushed back as a teleport.
                if (rb->syncedVersion_ == t->Version()) continue;
                rb->syncedVersion_ = t->Version();
                PushBodyPose(*rb);
            }
        }
}

void PhysicsWorld::OnPhysicsStep(Device& device, float dt) {
    ++ticks_;
    // The destructor adds the time spent, so the early return for an idle world is counted as
    // well.
    struct Timed {
        double& total;
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        ~Timed() { total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); }
    } timed{tickMsTotal_};
    SyncPoses(device);
    // Runs after the poses are taken in, so that a collider moved in this tick is not put to rest
    // on its old tick number.
    RestQuietColliders();
    UpdateCars(dt);
    // A car that can drive is a body that never sleeps; a parked (kinematic) one moves only
    // when it is placed, and that is a move like any other.
    bool awake = false;
    for (size_t i = 0; i < bodies_.size() && !awake; ++i)
        awake = !bodies_[i]->isKinematic_ && bodies_[i]->body_->isActive();
    // Nothing can change in an idle world. simulatedSteps_ is not advanced either, so the next
    // real step still has the number that Stamp hands out.
    if (!awake && !moved_) return;
    // Must be worked out exactly as in Stamp, since the dispatcher tells moved objects by
    // comparing the two.
    impl_->dispatcher.stamp = int((simulatedSteps_ + 1) & 0x7fffffff);
    impl_->dispatcher.roundOverlaps.clear();
    // Bodies awake in the simulation move this step: their trigger pairs are tested.
    for (Rigidbody* rb : bodies_)
        if (!rb->isKinematic_ && rb->body_->isActive()) MarkMoved(*rb);
    const bool shortcut = !awake && !fullStep_ && TestMovedTriggerPairs();
    // With zero substeps allowed, Bullet takes a single step of exactly dt and does not
    // interpolate or save up time.
    if (!shortcut) impl_->world.stepSimulation(dt, 0, dt);
    // Advanced and cleared before the callbacks in UpdateContacts, so what they move is stamped
    // for the next step and keeps that step from being skipped.
    ++simulatedSteps_;
    moved_ = fullStep_ = false;
    if (!shortcut) {
        // Done before the callbacks as well, which therefore see the poses of this step.
        WriteBackBodies();
        ReadWheelPoses();
    }
    // After the shortcut only the tested pairs' manifolds hold anything new.
    UpdateContacts(shortcut);
}

// With every body at rest and only colliders of their own moved (a walking player, a trigger
// carried about), a step has nothing to solve: only the moved colliders' trigger pairs are
// tested, instead of a whole pass over every pair, manifold and body. False (nothing done)
// when a moved collider meets a body, which the full step must wake and push.
bool PhysicsWorld::TestMovedTriggerPairs() {
    GatedDispatcher& d = impl_->dispatcher;
    impl_->world.computeOverlappingPairs();
    btBroadphasePairArray& all = impl_->broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    auto& moved = impl_->movedPairs;
    moved.clear();
    for (int i = 0; i < all.size(); ++i) {
        btBroadphasePair& pair = all[i];
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (!d.Moved(a) && !d.Moved(b)) continue;
        if (!((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            return false;
        // Pairs are gathered first and tested afterwards, so a return of false above leaves no
        // pair half treated. The pointers lead into Bullet's pair array, which must not grow until
        // the tests are done.
        moved.push_back(&pair);
    }
    btNearCallback near = d.getNearCallback();
    auto& tested = impl_->testedManifolds;
    tested.resize(0);
    for (btBroadphasePair* pair : moved) {
        near(*pair, d, impl_->world.getDispatchInfo());
        // Appends the pair's manifolds to the list that UpdateContacts reads in place of the
        // dispatcher's full one. Round pairs arrive through roundOverlaps instead.
        if (pair->m_algorithm) pair->m_algorithm->getAllContactManifolds(tested);
    }
    ++triggerOnlySteps_;
    return true;
}

void PhysicsWorld::WriteBackBodies() {
    for (Rigidbody* rb : bodies_) {
        // A kinematic body follows its transform and not the other way round, and a sleeping one
        // has not moved.
        if (rb->isKinematic_ || !rb->body_->isActive()) continue;
        const btTransform& t = rb->body_->getWorldTransform();
        rb->transform().SetPositionAndRotation(FromBullet(t.getOrigin()), FromBullet(t.getRotation()));
        rb->syncedVersion_ = rb->transform().Version();
    }
}

// --- triggers ----------------------------------------------------------------------------------

void PhysicsWorld::UpdateContacts(bool testedOnly) {
    // Turns this step's contacts into a sorted list of overlapping collider pairs, compares it
    // with the pairs on record, and delivers exits before enters. The records are brought up to
    // date before the first callback.
    auto& now = impl_->overlaps;
    now.clear();
    GatedDispatcher& d = impl_->dispatcher;
    const btManifoldArray& tested = impl_->testedManifolds;
    auto overlapping = [&](Collider* ca, Collider* cb) {
        if (!ca || !cb || ca == cb || (!ca->isTrigger_ && !cb->isTrigger_)) return;
        // Parts of one object or one body do not trigger each other.
        if (&ca->gameObject() == &cb->gameObject() || (ca->attached_ && ca->attached_ == cb->attached_)) return;
        // The lower serial goes first, so a pair has the same key whichever way round Bullet
        // reports it. Serials 7 and 3 give 3 * 2^32 + 7 = 12884901895.
        if (ca->serial_ > cb->serial_) std::swap(ca, cb);
        now.push_back({(uint64_t(ca->serial_) << 32) | cb->serial_, {ca, cb}});
    };
    for (auto [a, b] : d.roundOverlaps)
        overlapping(ResolveCollider(a, -1), ResolveCollider(b, -1));
    for (int i = 0, n = testedOnly ? tested.size() : d.getNumManifolds(); i < n; ++i) {
        btPersistentManifold* m = testedOnly ? tested[i] : d.getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (!((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            continue;
        // Untested this step: its points are an older result, and its pairs keep theirs below.
        if (!d.Moved(a) && !d.Moved(b)) continue;
        // A body's parts are told apart by the child index of each point, so one manifold can
        // stand for several collider pairs.
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() >= kOverlapDepth) continue;
            overlapping(ResolveCollider(a, p.m_index0), ResolveCollider(b, p.m_index1));
        }
    }
    // Several contact points lead to the same pair. Sorting puts the repeats side by side for
    // unique and allows the binary search below.
    std::sort(now.begin(), now.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    now.erase(
        std::unique(now.begin(), now.end(), [](const auto& x, const auto& y) { return x.first == y.first; }),
        now.end());

    // A pair is judged again only when one of its sides moved; otherwise it stands as it was.
    // What moves from here on (in the callbacks below) is judged after the next step.
    judging_.swap(movedColliders_);
    movedColliders_.clear();
    judgedKeys_.clear();
    // Collects the known pairs of the colliders that moved; a pair of two moved colliders shows up
    // twice and is reduced to one below. Destroyed colliders read as null and are passed over.
    for (auto& ref : judging_)
        if (Collider* c = ref.Get())
            judgedKeys_.insert(judgedKeys_.end(), c->pairKeys_.begin(), c->pairKeys_.end());
    judging_.clear();
    std::sort(judgedKeys_.begin(), judgedKeys_.end());
    judgedKeys_.erase(std::unique(judgedKeys_.begin(), judgedKeys_.end()), judgedKeys_.end());
    std::vector<std::unique_ptr<Pair>> ended;
    for (uint64_t key : judgedKeys_) {
        auto found = std::lower_bound(now.begin(), now.end(), key,
                                      [](const auto& x, uint64_t k) { return x.first < k; });
        // Still overlapping, so the pair stays on record and nobody is told.
        if (found != now.end() && found->first == key) continue;
        if (auto p = TakePair(key)) ended.push_back(std::move(p));
    }
    // Keys are kept rather than pointers, because a callback may remove a pair before its turn
    // comes.
    std::vector<uint64_t> began;
    for (auto& [key, cs] : now) {
        if (pairs_.count(key)) continue;
        AddPair(key, *cs.first, *cs.second);
        began.push_back(key);
    }

    // Callbacks may move, disable or destroy anything; every pointer is checked again before use.
    for (auto& p : ended) {
        // Someone who was never told of the enter gets no exit.
        if (!p->entered) continue;
        Ref<Collider> a = p->a, b = p->b;
        if (a && b) Deliver(*a, a->AttachedRigidbody(), *b, false);
        if (a && b) Deliver(*b, b->AttachedRigidbody(), *a, false);
    }
    for (uint64_t key : began) {
        // Looked up afresh: an earlier callback may have removed one of the colliders and the pair
        // with it.
        auto it = pairs_.find(key);
        if (it == pairs_.end() || it->second->entered) continue;
        // Set before the enter is delivered. If that callback removes a collider, RemoveCollider
        // then sees the pair as entered and delivers the matching exit.
        it->second->entered = true;
        Ref<Collider> a = it->second->a, b = it->second->b;
        if (a && b) Deliver(*a, a->AttachedRigidbody(), *b, true);
        if (a && b) Deliver(*b, b->AttachedRigidbody(), *a, true);
    }
}

// The key is stored in pairs_ and with both colliders, and the three places have to agree.
// TakePair is the counterpart that clears them.
void PhysicsWorld::AddPair(uint64_t key, Collider& a, Collider& b) {
    auto p = std::make_unique<Pair>();
    p->a = &a;
    p->b = &b;
    p->serialA = a.serial_;
    p->serialB = b.serial_;
    pairs_.emplace(key, std::move(p));
    a.pairKeys_.push_back(key);
    b.pairKeys_.push_back(key);
}

std::unique_ptr<PhysicsWorld::Pair> PhysicsWorld::TakePair(uint64_t key) {
    auto it = pairs_.find(key);
    // Null means that the pair is already gone, which callers treat as nothing to do.
    if (it == pairs_.end()) return nullptr;
    std::unique_ptr<Pair> p = std::move(it->second);
    pairs_.erase(it);
    for (Collider* c : {p->a.Get(), p->b.Get()})
        if (c)
            c->pairKeys_.erase(std::remove(c->pairKeys_.begin(), c->pairKeys_.end(), key),
                               c->pairKeys_.end());
    return p;
}

void PhysicsWorld::Deliver(Collider& self, Rigidbody* selfBody, Collider& other, bool enter) {
    // The receivers are listed before the first call, since a callback may add or remove
    // components and upset a loop over the live list.
    std::vector<Ref<Component>> targets;
    auto add = [&](GameObject& g) {
        // An object switched off or on its way out hears nothing more.
        if (!g.ActiveInHierarchy() || g.IsBeingDestroyed()) return;
        for (auto& c : g.Components())
            if (!c->IsBeingDestroyed()) targets.emplace_back(c.get());
    };
    add(self.gameObject());
    // The body's object hears of it too, unless it is the collider's own object, which would be
    // told twice.
    if (selfBody && &selfBody->gameObject() != &self.gameObject()) add(selfBody->gameObject());
    Ref<Collider> otherRef(&other);
    for (auto& t : targets) {
        Component* c = t.Get();
        Collider* o = otherRef.Get();
        // Once the other collider is destroyed there is nothing left to pass on, so the remaining
        // receivers are not called.
        if (!o) return;
        if (!c || c->IsBeingDestroyed()) continue;
        if (enter)
            c->OnTriggerEnter(*o);
        else
            c->OnTriggerExit(*o);
    }
}

// --- queries -----------------------------------------------------------------------------------

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                           LayerMask mask, QueryTriggerInteraction triggers, const Collider* ignore) {
    float len = direction.Magnitude();
    // Written as !(len > ...) so that NaN, for which every comparison is false, is refused too. An
    // infinite maxDistance is allowed and is cut to kLongestRay below.
    if (!(len > 1e-6f) || !(maxDistance > 0) || !std::isfinite(len) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return false;
    // The direction's length has no effect on the reach: (0, -2, 0) with a maxDistance of 5 looks
    // 5 units down, not 10.
    Vector3 dir = direction / len;
    float dist = std::min(maxDistance, kLongestRay);
    RayQuery q;
    q.mask = mask;
    q.ignore = ignore;
    q.triggers = triggers == QueryTriggerInteraction::UseGlobal
                     ? settings_.queriesHitTriggers
                     : triggers == QueryTriggerInteraction::Collide;
    q.from = ToBullet(origin);
    q.to = ToBullet(origin + dir * dist);
    q.length = dist;
    CastRay(impl_->world, q);
    // Set by addSingleResult on an accepted hit. On a miss the caller's hit is left untouched.
    if (!q.m_collisionObject) return false;
    hit = q.best;
    return true;
}

int PhysicsWorld::RaycastMany(std::span<const Vector3> origins, Vector3 direction, std::span<RaycastHit> hits,
                              float maxDistance, LayerMask mask, QueryTriggerInteraction triggers,
                              const Collider* ignore) {
    // Cleared before any check, so even a refused call leaves no old results behind.
    for (RaycastHit& h : hits)
        h = {};
    float len = direction.Magnitude();
    // Results are stored by the index of their origin, so there must be at least as many hits as
    // origins.
    if (!(len > 1e-6f) || !(maxDistance > 0) || !std::isfinite(len) || origins.size() > hits.size()) return 0;
    Vector3 dir = direction / len;
    float dist = std::min(maxDistance, kLongestRay);
    // What lies near any of the rays, from one pass over the broadphase; then each ray on its own.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    // Grows one box around the start and end of each ray, beginning from an inverted box that the
    // first point replaces. A single origin that is not finite refuses the whole call.
    for (Vector3 o : origins) {
        if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z)) return 0;
        for (btVector3 p : {ToBullet(o), ToBullet(o + dir * dist)}) {
            lo.setMin(p);
            hi.setMax(p);
        }
    }
    struct Near final : btBroadphaseAabbCallback {
        std::vector<btCollisionObject*> found;
        bool process(const btBroadphaseProxy* proxy) override {
            found.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } near;
    impl_->world.getBroadphase()->aabbTest(lo, hi, near);
    int found = 0;
    for (size_t i = 0; i < origins.size(); ++i) {
        RayQuery q;
        q.mask = mask;
        q.ignore = ignore;
        q.triggers = triggers == QueryTriggerInteraction::UseGlobal ? settings_.queriesHitTriggers
                                                                     : triggers == QueryTriggerInteraction::Collide;
        q.from = ToBullet(origins[i]);
        q.to = ToBullet(origins[i] + dir * dist);
        q.length = dist;
        btTransform from = At(origins[i]), to = At(origins[i] + dir * dist);
        for (btCollisionObject* o : near.found) {
            btScalar param = 1;
            btVector3 normal;
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            // The shared box also brings in objects that are far from this particular ray, so each
            // object's own box is checked first, including the case of a ray that starts inside
            // it.
            if (!btRayAabb(q.from, q.to, proxy->m_aabbMin, proxy->m_aabbMax, param, normal) &&
                !TestPointAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, q.from))
                continue;
            RayAgainst(q, o, from, to);
        }
        // A missed ray leaves its entry cleared, so hits[i] goes on belonging to origins[i] and
        // the returned count is not the index of the last hit.
        if (!q.m_collisionObject) continue;
        hits[i] = q.best;
        ++found;
    }
    return found;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                 LayerMask mask, QueryTriggerInteraction triggers) {
    float len = direction.Magnitude();
    if (!(len > 1e-6f) || !(maxDistance > 0) || !std::isfinite(len) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return {};
    Vector3 dir = direction / len;
    float dist = std::min(maxDistance, kLongestRay);
    RayQuery q;
    q.mask = mask;
    q.triggers = triggers == QueryTriggerInteraction::UseGlobal
                     ? settings_.queriesHitTriggers
                     : triggers == QueryTriggerInteraction::Collide;
    q.all = true;
    q.from = ToBullet(origin);
    q.to = ToBullet(origin + dir * dist);
    q.length = dist;
    CastRay(impl_->world, q);
    // The broadphase visits objects in no order of distance. The stable sort keeps hits at equal
    // distance in the order they were found.
    std::stable_sort(q.hits.begin(), q.hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return q.hits;
}

namespace physics_detail {

bool BoxProbe::Valid(Vector3 center, Vector3 halfExtents) {
    return std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z) &&
           std::isfinite(halfExtents.x) && std::isfinite(halfExtents.y) && std::isfinite(halfExtents.z);
}

// Takes the absolute size and at least 1e-4 on each axis, so a flat or negative box still has some
// volume to test with.
BoxProbe::BoxProbe(Vector3 center, Vector3 halfExtents, const Quaternion& rotation)
    : box(btVector3(std::max(std::fabs(halfExtents.x), 1e-4f), std::max(std::fabs(halfExtents.y), 1e-4f),
                    std::max(std::fabs(halfExtents.z), 1e-4f))) {
    btVector3 half = box.getHalfExtentsWithMargin();
    // The margin is at most 0.04 and shrinks for thin boxes: a smallest half size of 0.02 gives
    // 0.005, while one of 1 keeps 0.04. It is therefore never more than a quarter of the box's
    // half thickness.
    box.setMargin(std::min({0.04f, float(half.x()) * 0.25f, float(half.y()) * 0.25f, float(half.z()) * 0.25f}));
    object.setCollisionShape(&box);
    object.setWorldTransform(btTransform(ToBullet(rotation), ToBullet(center)));
}

} // namespace physics_detail

std::vector<Collider*> PhysicsWorld::OverlapBox(Vector3 center, Vector3 halfExtents,
                                                const Quaternion& rotation, LayerMask mask,
                                                QueryTriggerInteraction triggers) {
    if (!BoxProbe::Valid(center, halfExtents)) return {};
    BoxProbe probe(center, halfExtents, rotation);
    OverlapQuery q;
    q.probe = &probe.object;
    q.mask = mask;
    q.triggers = triggers == QueryTriggerInteraction::UseGlobal ? settings_.queriesHitTriggers
                                                                : triggers != QueryTriggerInteraction::Ignore;
    // The probe is tested against the world without being added to it, so it leaves no pairs
    // behind.
    impl_->world.contactTest(&probe.object, q);
    // Sorted by serial, that is by the order of joining the world, so the result does not depend
    // on how Bullet happens to walk its tree.
    std::sort(q.found.begin(), q.found.end(),
              [](Collider* a, Collider* b) { return a->serial_ < b->serial_; });
    return q.found;
}

} // namespace bramble
