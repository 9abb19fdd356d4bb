#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Device.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>

namespace bramble {

namespace {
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

// The stock step walks every collision object several times (islands, kinematic state); with
// thousands of statics that is most of its cost. This one only looks at bodies and contacts.
class SteppedWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Statics and moved objects get their boxes updated when they are placed, so only awake
    // bodies need it here.
    void updateAabbs() override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->isActive()) updateSingleAabb(b);
        }
    }

protected:
    void saveKinematicState(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING)
                b->saveKinematicState(timeStep);
        }
    }

    // Groups of touching dynamic bodies sleep and wake together, as islands do; statics and
    // kinematic bodies never join a group, a moving kinematic body wakes what it touches.
    void calculateSimulationIslands() override {
        const int n = m_nonStaticRigidBodies.size();
        parent_.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            parent_[size_t(i)] = i;
            btRigidBody* b = m_nonStaticRigidBodies[i];
            b->setIslandTag(b->isStaticOrKinematicObject() ? -1 : i);
            b->setCompanionId(-1);
        }
        btDispatcher* d = getDispatcher();
        for (int i = 0, m = d->getNumManifolds(); i < m; ++i) {
            btPersistentManifold* pm = d->getManifoldByIndexInternal(i);
            if (pm->getNumContacts() == 0) continue;
            auto* a = const_cast<btCollisionObject*>(pm->getBody0());
            auto* b = const_cast<btCollisionObject*>(pm->getBody1());
            if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING &&
                a->hasContactResponse())
                b->activate();
            if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING &&
                b->hasContactResponse())
                a->activate();
            if (a->getIslandTag() < 0 || b->getIslandTag() < 0 || a->isStaticOrKinematicObject() ||
                b->isStaticOrKinematicObject() || !a->mergesSimulationIslands() ||
                !b->mergesSimulationIslands())
                continue;
            int ra = Find(a->getIslandTag()), rb = Find(b->getIslandTag());
            if (ra != rb) parent_[size_t(ra)] = rb;
        }
        awake_.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->getIslandTag() < 0) continue;
            int s = b->getActivationState();
            if (s == ACTIVE_TAG || s == DISABLE_DEACTIVATION) awake_[size_t(Find(i))] = 1;
        }
        for (int i = 0; i < n; ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->getIslandTag() < 0) continue;
            if (!awake_[size_t(Find(i))]) {
                if (b->getActivationState() != DISABLE_SIMULATION) b->setActivationState(ISLAND_SLEEPING);
            } else if (b->getActivationState() == ISLAND_SLEEPING) {
                b->setActivationState(WANTS_DEACTIVATION);
                b->setDeactivationTime(0);
            }
        }
    }

    // Everything awake is solved as one group.
    void solveConstraints(btContactSolverInfo& info) override {
        btDispatcher* d = getDispatcher();
        manifolds_.clear();
        for (int i = 0, m = d->getNumManifolds(); i < m; ++i) {
            btPersistentManifold* pm = d->getManifoldByIndexInternal(i);
            const btCollisionObject* a = pm->getBody0();
            const btCollisionObject* b = pm->getBody1();
            if (pm->getNumContacts() == 0) continue;
            if (a->getActivationState() == ISLAND_SLEEPING && b->getActivationState() == ISLAND_SLEEPING)
                continue;
            if (d->needsResponse(a, b)) manifolds_.push_back(pm);
        }
        bodies_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (!b->isStaticOrKinematicObject() && b->isActive()) bodies_.push_back(b);
        }
        constraints_.clear();
        for (int i = 0; i < m_constraints.size(); ++i)
            if (m_constraints[i]->isEnabled()) constraints_.push_back(m_constraints[i]);
        m_constraintSolver->prepareSolve(int(bodies_.size()), int(manifolds_.size()));
        if (!bodies_.empty() || !manifolds_.empty() || !constraints_.empty())
            m_constraintSolver->solveGroup(bodies_.data(), int(bodies_.size()), manifolds_.data(),
                                           int(manifolds_.size()), constraints_.data(),
                                           int(constraints_.size()), info, m_debugDrawer, d);
        m_constraintSolver->allSolved(info, m_debugDrawer);
    }

private:
    int Find(int i) {
        while (parent_[size_t(i)] != i)
            i = parent_[size_t(i)] = parent_[size_t(parent_[size_t(i)])];
        return i;
    }
    std::vector<int> parent_;
    std::vector<char> awake_;
    std::vector<btPersistentManifold*> manifolds_;
    std::vector<btCollisionObject*> bodies_;
    std::vector<btTypedConstraint*> constraints_;
};

Collider* ResolveCollider(const btCollisionObject* o, int child) {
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

bool Accepts(const Collider& c, LayerMask mask, bool triggers) {
    return (triggers || !c.IsTrigger()) && mask.Contains(c.Layer());
}

bool ProxyMayPass(const btBroadphaseProxy* proxy, LayerMask mask, bool triggers) {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == kOwnerCollider)
        return Accepts(*static_cast<Collider*>(o->getUserPointer()), mask, triggers);
    return o->getUserIndex() == kOwnerBody; // parts are checked one by one
}

struct RayQuery final : btCollisionWorld::RayResultCallback {
    LayerMask mask;
    bool triggers = true;
    bool all = false;
    btVector3 from, to;
    float length = 0;
    RaycastHit best;
    std::vector<RaycastHit> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ProxyMayPass(proxy, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = ResolveCollider(r.m_collisionObject, child);
        if (!c || !Accepts(*c, mask, triggers)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit h;
        h.point = FromBullet(from.lerp(to, r.m_hitFraction));
        h.normal = FromBullet(n.fuzzyZero() ? n : n.normalized());
        h.distance = float(r.m_hitFraction) * length;
        h.collider = c;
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

struct SweepQuery final : btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* self = nullptr;
    const void* selfBody = nullptr;
    const GameObject* selfObject = nullptr;
    btVector3 dir;
    Collider* collider = nullptr;
    btVector3 normal{0, 1, 0};
    btVector3 point{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
        if (o->getUserIndex() == kOwnerBody) return !selfBody || o->getUserPointer() != selfBody;
        return o->getUserIndex() == kOwnerCollider;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Moving away from a surface already touched is always allowed: that is how a capsule that
        // something was pushed into gets out again.
        if (n.dot(dir) >= -1e-4f) return m_closestHitFraction;
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = ResolveCollider(r.m_hitCollisionObject, child);
        if (!c || c->IsTrigger() || &c->gameObject() == selfObject) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        normal = n.normalized();
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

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
        if (cp.getDistance() >= kOverlapDepth) return 0;
        bool probeFirst = w0->getCollisionObject() == probe;
        Collider* c = probeFirst ? ResolveCollider(w1->getCollisionObject(), index1)
                                 : ResolveCollider(w0->getCollisionObject(), index0);
        if (c && Accepts(*c, mask, triggers) && std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
        return 0;
    }
};

// Suspension rays of a car: they pass through the car's own body and through triggers.
class CarRaycaster final : public btVehicleRaycaster {
public:
    CarRaycaster(btDynamicsWorld& world, const btRigidBody* chassis, const void* chassisOwner)
        : world_(world), chassis_(chassis), owner_(chassisOwner) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Query final : btCollisionWorld::ClosestRayResultCallback {
            using ClosestRayResultCallback::ClosestRayResultCallback;
            const btCollisionObject* chassis = nullptr;
            const void* owner = nullptr;
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o == chassis || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
                    return false;
                if (o->getUserIndex() == kOwnerCollider)
                    return static_cast<const Collider*>(o->getUserPointer())->AttachedRigidbody() != owner;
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

private:
    btDynamicsWorld& world_;
    const btRigidBody* chassis_;
    const void* owner_;
};

bool Near(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-8f &&
           std::fabs(a.getRotation().dot(b.getRotation())) > 1.0f - 1e-6f;
}

btTransform At(Vector3 p) {
    return btTransform(btQuaternion::getIdentity(), ToBullet(p));
}
} // namespace

struct PhysicsWorld::Impl {
    struct Car {
        Rigidbody* body = nullptr;
        std::unique_ptr<CarRaycaster> raycaster;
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

struct PhysicsWorld::Pair {
    Ref<Collider> a, b;
    uint32_t serialA = 0, serialB = 0;
    bool entered = false; // enter was delivered, so leaving must be too
};

struct PhysicsWorld::HitRecord {
    Ref<Collider> collider;
    Vector3 point, normal;
};

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) : settings_(settings), impl_(std::make_unique<Impl>()) {
    impl_->world.setGravity(ToBullet(settings_.gravity));
    impl_->world.setForceUpdateAllAabbs(false);
    impl_->dispatcher.setDispatcherFlags(impl_->dispatcher.getDispatcherFlags() |
                                         btCollisionDispatcher::CD_STATIC_STATIC_REPORTED);
}

PhysicsWorld::~PhysicsWorld() {
    // Normally every component has left already (the device destroys its objects first).
    impl_->cars.clear();
    for (auto* w : wheels_)
        w->world_ = nullptr, w->body_ = nullptr;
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
    for (auto& e : entries_)
        e.collider->shape_.reset();
}

PhysicsWorld* PhysicsWorld::Of(Device& device) {
    return device.GetModule<PhysicsWorld>();
}

btDiscreteDynamicsWorld& PhysicsWorld::Bullet() {
    return impl_->world;
}

void PhysicsWorld::SetGravity(Vector3 g) {
    settings_.gravity = g;
    impl_->world.setGravity(ToBullet(g));
    for (auto* rb : bodies_) {
        if (rb->isKinematic_ || !rb->useGravity_) continue;
        rb->body_->setGravity(ToBullet(g));
        rb->body_->activate(true);
    }
}

// --- poses -------------------------------------------------------------------------------------

btTransform PhysicsWorld::PoseOf(const Collider& c) {
    const Transform& t = c.transform();
    Vector3 center = Vector3::Scale(c.LocalCenter(), t.LossyScale());
    if (c.KeepsUpright()) return At(t.Position() + center);
    Quaternion r = t.Rotation();
    return btTransform(ToBullet(r), ToBullet(t.Position() + r * center));
}

btTransform PhysicsWorld::PoseOf(const Rigidbody& rb) {
    const Transform& t = rb.transform();
    return btTransform(ToBullet(t.Rotation()), ToBullet(t.Position()));
}

// --- colliders ---------------------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.world_) return;
    c.world_ = this;
    c.serial_ = ++nextSerial_;
    c.slot_ = entries_.size();
    entries_.push_back({&c, &c.transform(), 0});
    RebuildCollider(c);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    if (c.world_ != this) return;
    Rigidbody* body = c.attached_;
    DetachCollider(c);
    c.shape_.reset();
    size_t slot = c.slot_;
    entries_[slot] = entries_.back();
    entries_[slot].collider->slot_ = slot;
    entries_.pop_back();
    c.world_ = nullptr;
    c.attached_ = nullptr;
    moved_ = true;
    // Leaving the world ends every overlap it had, with the exits delivered now while both
    // colliders still exist.
    std::vector<std::unique_ptr<Pair>> ended;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second->serialA == c.serial_ || it->second->serialB == c.serial_) {
            ended.push_back(std::move(it->second));
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    Ref<Collider> self(&c);
    for (auto& p : ended) {
        if (!p->entered) continue;
        Collider* other = p->serialA == c.serial_ ? p->b.Get() : p->a.Get();
        if (!other || !self) continue;
        Deliver(*other, other->AttachedRigidbody(), c, false);
        if (Ref<Collider>(other) && self) Deliver(c, body, *other, false);
    }
}

void PhysicsWorld::DetachCollider(Collider& c) {
    if (c.object_) {
        impl_->world.removeCollisionObject(c.object_.get());
        c.object_.reset();
    }
    if (Rigidbody* rb = c.partOf_) {
        rb->parts_.erase(std::remove(rb->parts_.begin(), rb->parts_.end(), &c), rb->parts_.end());
        c.partOf_ = nullptr;
        c.childIndex_ = -1;
        RebuildBody(*rb);
    }
}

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
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) cc->Dimensions(cc->builtRadius_, cc->builtHeight_);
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
        int group = kGroupStatic, mask = kMaskStatic;
        if (c.isTrigger_) {
            obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
            obj->setActivationState(DISABLE_DEACTIVATION);
            group = kGroupTrigger;
            mask = kMaskTrigger;
        } else if (c.StandsAlone()) {
            obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            obj->setActivationState(DISABLE_DEACTIVATION);
            group = kGroupController;
            mask = kMaskController;
        } else {
            obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            obj->setActivationState(ISLAND_SLEEPING);
        }
        impl_->world.addCollisionObject(obj.get(), group, mask);
        c.object_ = std::move(obj);
    }
    entries_[c.slot_].version = c.transform().Version();
    moved_ = true;
}

void PhysicsWorld::ColliderMoved(Collider& c) {
    Vector3 scale = c.transform().LossyScale();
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
        c.object_->setWorldTransform(PoseOf(c));
        impl_->world.updateSingleAabb(c.object_.get());
        moved_ = true;
    } else if (Rigidbody* rb = c.partOf_) {
        auto* cs = static_cast<btCompoundShape*>(rb->shape_.get());
        btTransform rel = PoseOf(*rb).inverse() * PoseOf(c);
        if (c.childIndex_ >= 0 && c.childIndex_ < cs->getNumChildShapes() &&
            !Near(rel, cs->getChildTransform(c.childIndex_))) {
            cs->updateChildTransform(c.childIndex_, rel, true);
            impl_->world.updateSingleAabb(rb->body_.get());
            moved_ = true;
        }
    }
}

// --- bodies ------------------------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.world_) return;
    rb.world_ = this;
    rb.slot_ = bodies_.size();
    bodies_.push_back(&rb);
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
        rb.body_->setLinearVelocity(ToBullet(rb.velocity_));
        rb.body_->setAngularVelocity(ToBullet(rb.angularVelocity_));
    }
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>())
        if (c->world_ == this && c->FindBody() != c->attached_) RebuildCollider(*c);
    carsDirty_ = true;
    moved_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    if (rb.world_ != this) return;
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
    rb.velocity_ = FromBullet(rb.body_->getLinearVelocity());
    rb.angularVelocity_ = FromBullet(rb.body_->getAngularVelocity());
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
    rb.world_ = nullptr;
    // What rode on it stands on its own now (or on a body further up).
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>(true))
        if (c->world_ == this && (c->attached_ == &rb || c->partOf_ == &rb)) RebuildCollider(*c);
    moved_ = true;
}

void PhysicsWorld::RebuildBody(Rigidbody& rb) {
    btRigidBody* body = rb.body_.get();
    if (!body) return;
    std::unique_ptr<btCollisionShape> shape;
    if (rb.parts_.empty()) {
        shape = std::make_unique<btEmptyShape>();
    } else {
        auto compound = std::make_unique<btCompoundShape>(rb.parts_.size() > 4, int(rb.parts_.size()));
        btTransform inverse = PoseOf(rb).inverse();
        for (size_t i = 0; i < rb.parts_.size(); ++i) {
            Collider* c = rb.parts_[i];
            c->childIndex_ = int(i);
            compound->addChildShape(inverse * PoseOf(*c), c->shape_.get());
        }
        shape = std::move(compound);
    }
    if (body->getBroadphaseHandle()) impl_->world.removeRigidBody(body);
    body->setCollisionShape(shape.get());
    rb.shape_ = std::move(shape); // the old shape goes only now that nothing points at it
    ApplyBodySettings(rb);
    moved_ = true;
}

void PhysicsWorld::ApplyBodySettings(Rigidbody& rb) {
    btRigidBody* b = rb.body_.get();
    if (!b) return;
    if (b->getBroadphaseHandle()) impl_->world.removeRigidBody(b);
    int flags = b->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    int group = kGroupDynamic, mask = kMaskDynamic;
    if (rb.isKinematic_) {
        b->setMassProps(0, btVector3(0, 0, 0));
        b->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        group = kGroupKinematic;
        mask = kMaskKinematic;
    } else {
        btVector3 inertia(1, 1, 1);
        inertia *= rb.mass_ * 0.1f;
        if (rb.shape_->isCompound() &&
            static_cast<btCompoundShape*>(rb.shape_.get())->getNumChildShapes() > 0)
            rb.shape_->calculateLocalInertia(rb.mass_, inertia);
        b->setCollisionFlags(flags);
        b->setMassProps(rb.mass_, inertia);
        b->updateInertiaTensor();
    }
    int bodyFlags = b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    if (!rb.useGravity_) bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
    b->setFlags(bodyFlags);
    b->setDamping(1.0f - std::exp(-rb.drag_), 1.0f - std::exp(-rb.angularDrag_));
    impl_->world.addRigidBody(b, group, mask);
    if (!rb.useGravity_ || rb.isKinematic_) b->setGravity(btVector3(0, 0, 0));
    if (!rb.isKinematic_) b->activate(true);
    for (auto& car : impl_->cars)
        if (car->body == &rb) b->setActivationState(DISABLE_DEACTIVATION);
    moved_ = true;
}

void PhysicsWorld::PushBodyPose(Rigidbody& rb) {
    btRigidBody* b = rb.body_.get();
    btTransform pose = PoseOf(rb);
    // Setting a transform teleports, kinematic or not: no velocity is made up from the jump.
    b->setWorldTransform(pose);
    b->setInterpolationWorldTransform(pose);
    b->activate(true);
    impl_->world.updateSingleAabb(b);
    moved_ = true;
}

// --- the step ----------------------------------------------------------------------------------

void PhysicsWorld::SyncPoses(Device& device) {
    // Nothing anywhere moved since the last scan: every pose in the simulation is current.
    if (device.PoseChanges() == seenPoseChanges_) return;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        uint64_t v = e.transform->Version();
        if (v == e.version) continue;
        e.version = v;
        ColliderMoved(*e.collider);
    }
    for (Rigidbody* rb : bodies_) {
        uint64_t v = rb->transform().Version();
        if (v == rb->syncedVersion_) continue;
        rb->syncedVersion_ = v;
        PushBodyPose(*rb);
    }
    seenPoseChanges_ = device.PoseChanges();
}

void PhysicsWorld::OnPhysicsStep(Device& device, float dt) {
    SyncPoses(device);
    UpdateCars(dt);
    bool awake = !impl_->cars.empty();
    for (size_t i = 0; i < bodies_.size() && !awake; ++i)
        awake = !bodies_[i]->isKinematic_ && bodies_[i]->body_->isActive();
    if (!awake && !moved_) return;
    impl_->world.stepSimulation(dt, 0, dt);
    ++simulatedSteps_;
    moved_ = false;
    WriteBackBodies();
    ReadWheelPoses();
    UpdateContacts();
}

void PhysicsWorld::WriteBackBodies() {
    for (Rigidbody* rb : bodies_) {
        if (rb->isKinematic_ || !rb->body_->isActive()) continue;
        const btTransform& t = rb->body_->getWorldTransform();
        rb->transform().SetPositionAndRotation(FromBullet(t.getOrigin()), FromBullet(t.getRotation()));
        rb->syncedVersion_ = rb->transform().Version();
    }
}

// --- triggers ----------------------------------------------------------------------------------

void PhysicsWorld::UpdateContacts() {
    auto& now = impl_->overlaps;
    now.clear();
    btCollisionDispatcher& d = impl_->dispatcher;
    for (int i = 0, n = d.getNumManifolds(); i < n; ++i) {
        btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (!((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            continue;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() >= kOverlapDepth) continue;
            Collider* ca = ResolveCollider(a, p.m_index0);
            Collider* cb = ResolveCollider(b, p.m_index1);
            if (!ca || !cb || ca == cb || (!ca->isTrigger_ && !cb->isTrigger_)) continue;
            // Parts of one object or one body do not trigger each other.
            if (&ca->gameObject() == &cb->gameObject() || (ca->attached_ && ca->attached_ == cb->attached_))
                continue;
            if (ca->serial_ > cb->serial_) std::swap(ca, cb);
            now.push_back({(uint64_t(ca->serial_) << 32) | cb->serial_, {ca, cb}});
        }
        // A kept contact point can claim a deep overlap long after a teleport carried one shape
        // through and out of the other; trigger pairs are judged on fresh points each step.
        m->clearManifold();
    }
    std::sort(now.begin(), now.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    now.erase(
        std::unique(now.begin(), now.end(), [](const auto& x, const auto& y) { return x.first == y.first; }),
        now.end());

    std::vector<std::unique_ptr<Pair>> ended;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        auto found = std::lower_bound(now.begin(), now.end(), it->first,
                                      [](const auto& x, uint64_t key) { return x.first < key; });
        if (found == now.end() || found->first != it->first) {
            ended.push_back(std::move(it->second));
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<uint64_t> began;
    for (auto& [key, cs] : now) {
        if (pairs_.count(key)) continue;
        auto p = std::make_unique<Pair>();
        p->a = cs.first;
        p->b = cs.second;
        p->serialA = cs.first->serial_;
        p->serialB = cs.second->serial_;
        pairs_.emplace(key, std::move(p));
        began.push_back(key);
    }

    // Callbacks may move, disable or destroy anything; every pointer is checked again before use.
    for (auto& p : ended) {
        if (!p->entered) continue;
        Ref<Collider> a = p->a, b = p->b;
        if (a && b) Deliver(*a, a->AttachedRigidbody(), *b, false);
        if (a && b) Deliver(*b, b->AttachedRigidbody(), *a, false);
    }
    for (uint64_t key : began) {
        auto it = pairs_.find(key);
        if (it == pairs_.end() || it->second->entered) continue;
        it->second->entered = true;
        Ref<Collider> a = it->second->a, b = it->second->b;
        if (a && b) Deliver(*a, a->AttachedRigidbody(), *b, true);
        if (a && b) Deliver(*b, b->AttachedRigidbody(), *a, true);
    }
}

void PhysicsWorld::Deliver(Collider& self, Rigidbody* selfBody, Collider& other, bool enter) {
    std::vector<Ref<Component>> targets;
    auto add = [&](GameObject& g) {
        // An object switched off or on its way out hears nothing more.
        if (!g.ActiveInHierarchy() || g.IsBeingDestroyed()) return;
        for (auto& c : g.Components())
            if (!c->IsBeingDestroyed()) targets.emplace_back(c.get());
    };
    add(self.gameObject());
    if (selfBody && &selfBody->gameObject() != &self.gameObject()) add(selfBody->gameObject());
    Ref<Collider> otherRef(&other);
    for (auto& t : targets) {
        Component* c = t.Get();
        Collider* o = otherRef.Get();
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
                           LayerMask mask, QueryTriggerInteraction triggers) {
    float len = direction.Magnitude();
    if (!(len > 1e-6f) || !(maxDistance > 0) || !std::isfinite(len) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return false;
    Vector3 dir = direction / len;
    float dist = std::min(maxDistance, kLongestRay);
    RayQuery q;
    q.mask = mask;
    q.triggers = triggers == QueryTriggerInteraction::UseGlobal
                     ? settings_.queriesHitTriggers
                     : triggers == QueryTriggerInteraction::Collide;
    q.from = ToBullet(origin);
    q.to = ToBullet(origin + dir * dist);
    q.length = dist;
    impl_->world.rayTest(q.from, q.to, q);
    if (!q.m_collisionObject) return false;
    hit = q.best;
    return true;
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
    impl_->world.rayTest(q.from, q.to, q);
    std::stable_sort(q.hits.begin(), q.hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return q.hits;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vector3 center, Vector3 halfExtents,
                                                const Quaternion& rotation, LayerMask mask,
                                                QueryTriggerInteraction triggers) {
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z) ||
        !std::isfinite(halfExtents.x) || !std::isfinite(halfExtents.y) || !std::isfinite(halfExtents.z))
        return {};
    btVector3 half(std::max(std::fabs(halfExtents.x), 1e-4f), std::max(std::fabs(halfExtents.y), 1e-4f),
                   std::max(std::fabs(halfExtents.z), 1e-4f));
    btBoxShape box(half);
    box.setMargin(
        std::min({0.04f, float(half.x()) * 0.25f, float(half.y()) * 0.25f, float(half.z()) * 0.25f}));
    btCollisionObject probe;
    probe.setCollisionShape(&box);
    probe.setWorldTransform(btTransform(ToBullet(rotation), ToBullet(center)));
    OverlapQuery q;
    q.probe = &probe;
    q.mask = mask;
    q.triggers = triggers == QueryTriggerInteraction::UseGlobal ? settings_.queriesHitTriggers
                                                                : triggers != QueryTriggerInteraction::Ignore;
    impl_->world.contactTest(&probe, q);
    std::sort(q.found.begin(), q.found.end(),
              [](Collider* a, Collider* b) { return a->serial_ < b->serial_; });
    return q.found;
}

// --- character controllers ---------------------------------------------------------------------

uint8_t PhysicsWorld::MoveController(CharacterController& cc, Vector3 displacement) {
    // A hit callback that moves the controller again may do so, but not without end.
    if (cc.moveDepth_ >= 3) return cc.flags_;
    float r = 0, straight = 0;
    cc.Dimensions(r, straight);
    if (!cc.object_ || r != cc.builtRadius_ || straight != cc.builtHeight_ ||
        !(cc.transform().LossyScale() == cc.shapeScale_))
        RebuildCollider(cc);
    if (!cc.object_) return kCollidedNone;

    const Vector3 up = Vector3::Up();
    const float skin = std::max(cc.skinWidth, 1e-3f);
    const float stepOffset = std::max(cc.stepOffset, 0.0f);
    const float minWalkY = std::cos(Mathf::Clamp(cc.slopeLimit, 0.0f, 90.0f) * Mathf::Deg2Rad) - 1e-4f;
    const float halfHeight = straight * 0.5f + r;
    btCapsuleShape capsule(r, straight);
    Transform& t = cc.transform();
    const Vector3 start = t.Position() + Vector3::Scale(cc.center, t.LossyScale());
    Vector3 pos = start;
    const bool wasGrounded = cc.grounded_;
    uint8_t flags = kCollidedNone;
    std::vector<HitRecord> hits;

    struct Touch {
        float fraction = 1;
        Vector3 normal, point;
        Collider* collider = nullptr;
    };
    SweepQuery proto;
    proto.self = cc.object_.get();
    proto.selfBody = cc.attached_;
    proto.selfObject = &cc.gameObject();
    auto sweep = [&](Vector3 from, Vector3 to, Touch& out) {
        Vector3 delta = to - from;
        if (delta.SqrMagnitude() < 1e-12f) return false;
        ++sweepCount_;
        SweepQuery q;
        q.self = proto.self;
        q.selfBody = proto.selfBody;
        q.selfObject = proto.selfObject;
        q.dir = ToBullet(delta.Normalized());
        impl_->world.convexSweepTest(&capsule, At(from), At(to), q, 0.0f);
        if (!q.collider) return false;
        out.fraction = float(q.m_closestHitFraction);
        out.normal = FromBullet(q.normal);
        out.point = FromBullet(q.point);
        out.collider = q.collider;
        return true;
    };
    auto record = [&](const Touch& h) {
        for (auto& e : hits)
            if (e.collider.Get() == h.collider) return;
        hits.push_back({Ref<Collider>(h.collider), h.point, h.normal});
    };
    auto walkable = [&](Vector3 n) { return n.y >= minWalkY; };
    // A capsule resting on an edge touches it with a tilted normal; what decides whether it can
    // stand there is the face just beyond the edge, found with a short ray.
    auto SurfaceNormal = [&](const Touch& h, Vector3 center) {
        Vector3 outward{h.point.x - center.x, 0, h.point.z - center.z};
        Vector3 at = h.point + outward.Normalized() * 0.01f;
        struct Query final : btCollisionWorld::ClosestRayResultCallback {
            using ClosestRayResultCallback::ClosestRayResultCallback;
            const btCollisionObject* self = nullptr;
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return o != self && !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
            }
        };
        btVector3 from = ToBullet(at + up * 0.05f), to = ToBullet(at - up * 0.05f);
        Query q(from, to);
        q.self = cc.object_.get();
        impl_->world.rayTest(from, to, q);
        return q.hasHit() ? FromBullet(q.m_hitNormalWorld.normalized()) : h.normal;
    };
    // Moves p by delta, sliding along what it meets. lowWall: stopped by something a step could
    // climb (touched no higher than stepOffset above the capsule's bottom).
    auto slide = [&](Vector3& p, Vector3 delta, int iterations, bool horizontal, bool* lowWall) {
        Vector3 remaining = delta;
        for (int i = 0; i < iterations; ++i) {
            float len = remaining.Magnitude();
            if (len < 1e-5f) break;
            Vector3 dir = remaining / len;
            Touch h;
            if (!sweep(p, p + dir * (len + skin), h)) {
                p += remaining;
                break;
            }
            float travel = Mathf::Clamp(h.fraction * (len + skin) - skin, 0.0f, len);
            p += dir * travel;
            record(h);
            Vector3 n = h.normal;
            bool walk = walkable(n);
            if (n.y < -0.3f)
                flags |= kCollidedAbove;
            else if (walk)
                flags |= kCollidedBelow;
            else
                flags |= kCollidedSides;
            if (horizontal && !walk) {
                if (lowWall && h.point.y - (p.y - halfHeight) <= stepOffset + 1e-3f) *lowWall = true;
                // Too steep to climb: it acts as an upright wall.
                n.y = 0;
                n = n.Normalized();
                if (n.SqrMagnitude() == 0) break;
            }
            remaining = dir * (len - travel);
            remaining -= n * Vector3::Dot(remaining, n);
            if (Vector3::Dot(remaining, delta) <= 0) break;
        }
    };

    bool grounded = false;
    float raised = 0;
    Vector3 horizontal{displacement.x, 0, displacement.z};
    bool tiny = displacement.Magnitude() < cc.minMoveDistance;
    if (!tiny) {
        if (displacement.y > 0) slide(pos, up * displacement.y, 2, false, nullptr);
        if (horizontal.SqrMagnitude() > 1e-12f) {
            Vector3 before = pos;
            bool lowWall = false;
            slide(pos, horizontal, 3, true, &lowWall);
            if (lowWall && wasGrounded && stepOffset > 0 && displacement.y <= 0) {
                // Try again from stepOffset higher; keep it if that gets further.
                Touch h;
                float rise = stepOffset;
                if (sweep(before, before + up * (stepOffset + skin), h))
                    rise = Mathf::Clamp(h.fraction * (stepOffset + skin) - skin, 0.0f, stepOffset);
                if (rise > skin) {
                    Vector3 stepped = before + up * rise;
                    slide(stepped, horizontal, 2, true, nullptr);
                    Vector3 hdir = horizontal.Normalized();
                    if (Vector3::Dot(stepped - before, hdir) > Vector3::Dot(pos - before, hdir) + 1e-4f) {
                        pos = stepped;
                        raised = rise;
                    }
                }
            }
        }
    }
    if (tiny || displacement.y <= 0) {
        // Down: the asked-for fall, plus what a step raised, plus (walking on ground) a step's
        // worth of snapping so that going down stairs and slopes keeps contact.
        float want = tiny ? 0.0f : -displacement.y;
        float snap = tiny ? 0.0f : raised + (wasGrounded ? stepOffset : 0.0f);
        float probe = want + snap + 2.0f * skin;
        Touch h;
        if (sweep(pos, pos - up * probe, h)) {
            float gap = h.fraction * probe - skin;
            record(h);
            if (walkable(h.normal) || walkable(SurfaceNormal(h, pos))) {
                // The capsule settles at skinWidth above the ground: the last bit of gap closes,
                // and a capsule that came closer (riding over an edge) rises back out.
                pos -= up * Mathf::Clamp(gap, -skin, want + snap + skin);
                grounded = true;
                flags |= kCollidedBelow;
            } else {
                float down = Mathf::Clamp(gap, 0.0f, want);
                pos -= up * down;
                flags |= kCollidedSides;
                float rest = want - down;
                if (rest > 1e-4f) {
                    // Too steep to stand on: the rest of the fall slides down along it.
                    Vector3 along = -up * rest;
                    along -= h.normal * Vector3::Dot(along, h.normal);
                    slide(pos, along, 1, false, nullptr);
                }
            }
        } else {
            pos -= up * want;
        }
    }

    Vector3 moved = pos - start;
    if (moved.SqrMagnitude() > 0) t.SetPosition(t.Position() + moved);
    cc.object_->setWorldTransform(At(pos));
    impl_->world.updateSingleAabb(cc.object_.get());
    entries_[cc.slot_].version = t.Version();
    moved_ = true;
    float dt = cc.device().GetTime().deltaTime;
    cc.velocity_ = dt > 0 ? moved / dt : Vector3{};
    cc.grounded_ = grounded;
    cc.flags_ = flags;

    if (hits.empty()) return flags;
    Ref<Collider> self(&cc);
    std::vector<Ref<Component>> targets;
    for (auto& c : cc.gameObject().Components())
        if (!c->IsBeingDestroyed()) targets.emplace_back(c.get());
    ControllerColliderHit info;
    info.controller = &cc;
    info.moveDirection = displacement.Normalized();
    info.moveLength = displacement.Magnitude();
    ++cc.moveDepth_;
    for (auto& h : hits) {
        if (!self) return flags;
        Collider* other = h.collider.Get();
        if (!other) continue;
        info.collider = other;
        info.point = h.point;
        info.normal = h.normal;
        for (auto& target : targets) {
            Component* c = target.Get();
            if (!self || !h.collider) break;
            if (c && !c->IsBeingDestroyed()) c->OnControllerHit(info);
        }
    }
    if (self) --cc.moveDepth_;
    return flags;
}

// --- wheel cars --------------------------------------------------------------------------------

void PhysicsWorld::AddWheel(WheelCollider& w) {
    if (w.world_) return;
    w.world_ = this;
    w.body_ = nullptr;
    w.index_ = -1;
    w.hasPose_ = false;
    wheels_.push_back(&w);
    carsDirty_ = true;
}

void PhysicsWorld::RemoveWheel(WheelCollider& w) {
    if (w.world_ != this) return;
    wheels_.erase(std::remove(wheels_.begin(), wheels_.end(), &w), wheels_.end());
    w.world_ = nullptr;
    w.body_ = nullptr;
    w.index_ = -1;
    w.grounded_ = false;
    carsDirty_ = true;
}

void PhysicsWorld::UpdateCars(float dt) {
    auto& cars = impl_->cars;
    if (carsDirty_) {
        carsDirty_ = false;
        for (auto& car : cars)
            if (car->body->body_) car->body->body_->forceActivationState(ACTIVE_TAG);
        cars.clear();
        for (auto* w : wheels_) {
            Rigidbody* rb = w->GetComponentInParent<Rigidbody>();
            w->body_ = rb && rb->world_ == this ? rb : nullptr;
            w->index_ = -1;
            if (!w->body_) continue;
            auto it = std::find_if(cars.begin(), cars.end(), [&](auto& c) { return c->body == w->body_; });
            if (it == cars.end()) {
                auto car = std::make_unique<Impl::Car>();
                car->body = w->body_;
                car->raycaster = std::make_unique<CarRaycaster>(impl_->world, rb->body_.get(), rb);
                car->vehicle =
                    std::make_unique<btRaycastVehicle>(impl_->tuning, rb->body_.get(), car->raycaster.get());
                car->vehicle->setCoordinateSystem(0, 1, 2);
                cars.push_back(std::move(car));
                it = cars.end() - 1;
            }
            Impl::Car& car = **it;
            btTransform toBody = PoseOf(*w->body_).inverse();
            btVector3 mount = toBody * ToBullet(w->transform().Position());
            car.vehicle->addWheel(mount, btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                  std::max(w->suspensionDistance, 0.0f), std::max(w->radius, 0.01f),
                                  impl_->tuning, false);
            w->index_ = int(car.wheels.size());
            car.wheels.push_back(w);
        }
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
            info.m_maxSuspensionForce =
                std::max(w->spring, 0.0f) * std::max(travel, 0.1f) * 4.0f + mass * 100.0f;
            info.m_suspensionRestLength1 = travel;
            info.m_maxSuspensionTravelCm = travel * 100.0f;
            info.m_wheelsRadius = radius;
            info.m_frictionSlip = std::max(w->friction, 0.0f);
            info.m_rollInfluence = 0.1f;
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

void PhysicsWorld::ReadWheelPoses() {
    for (auto& car : impl_->cars) {
        Quaternion bodyRotation = FromBullet(car->body->body_->getWorldTransform().getRotation());
        for (auto* w : car->wheels) {
            // Placing the wheel clears its contact flag, so that is read first.
            w->grounded_ = car->vehicle->getWheelInfo(w->index_).m_raycastInfo.m_isInContact;
            car->vehicle->updateWheelTransform(w->index_, false);
            const btWheelInfo& info = car->vehicle->getWheelInfo(w->index_);
            w->posePosition_ = FromBullet(info.m_worldTransform.getOrigin());
            w->poseRotation_ =
                bodyRotation * Quaternion::AngleAxis(w->steerAngle, Vector3::Up()) *
                Quaternion::AngleAxis(float(info.m_rotation) * Mathf::Rad2Deg, Vector3::Right());
            w->hasPose_ = true;
        }
    }
}

} // namespace bramble
