// The character controller's move: capsule sweeps that slide along walls, climb steps and keep
// to the ground.
#include "engine/core/Device.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include <algorithm>
#include <cmath>

namespace bramble {

using namespace physics_detail;

namespace {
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
} // namespace

struct PhysicsWorld::HitRecord {
    Ref<Collider> collider;
    Vector3 point, normal;
};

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
    // Placed by its transform since the simulation last saw it.
    const bool placed = entries_[cc.slot_].version != cc.transform().Version();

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
    // Only a real move counts: a controller standing still lets the world skip idle steps. Settling
    // onto the ground can swing by the last bit of a float from one frame to the next; that is none.
    if (moved.SqrMagnitude() < 1e-12f) {
        moved = {};
        pos = start;
    }
    if (moved.SqrMagnitude() > 0) t.SetPosition(t.Position() + moved);
    if (moved.SqrMagnitude() > 0 || placed) {
        cc.object_->setWorldTransform(At(pos));
        impl_->world.updateSingleAabb(cc.object_.get());
        MarkMoved(cc);
    }
    entries_[cc.slot_].version = t.Version();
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

} // namespace bramble
