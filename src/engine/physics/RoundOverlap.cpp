/*
 * Reduces each shape to a segment and a radius, so that one distance test serves spheres, capsules
 * and mixed pairs. CoreOf extracts the segment in world space, or nothing for another shape, and
 * RoundOverlap passes that on as an empty result, which is not the same as false.
 */
#include "engine/physics/RoundOverlap.h"
#include <algorithm>
#include <btBulletDynamicsCommon.h>

namespace bramble::physics_detail {

namespace {

// A sphere is a capsule whose segment is a point.
struct Core {
    btVector3 p, q; // segment ends in the world
    float radius = 0;
};

std::optional<Core> CoreOf(const btCollisionObject& o) {
    const btCollisionShape* s = o.getCollisionShape();
    if (!s) return std::nullopt;
    const btTransform& t = o.getWorldTransform();
    if (s->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        auto* sphere = static_cast<const btSphereShape*>(s);
        return Core{t.getOrigin(), t.getOrigin(), float(sphere->getRadius())};
    }
    if (s->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        auto* capsule = static_cast<const btCapsuleShape*>(s);
        btVector3 axis(0, 0, 0);
        // Bullet's half height leaves out the round caps, so the segment ends are the cap centres.
        axis[capsule->getUpAxis()] = capsule->getHalfHeight();
        btVector3 half = t.getBasis() * axis;
        return Core{t.getOrigin() - half, t.getOrigin() + half, float(capsule->getRadius())};
    }
    return std::nullopt;
}

// The squared distance between segments p1q1 and p2q2 (points allowed).
float SegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
    constexpr float kTiny = 1e-12f;
    btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    float s = 0, t = 0;
    if (a <= kTiny && e <= kTiny) return r.length2();
    if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = d1.dot(r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = d1.dot(d2), denom = a * e - b * b;
            // Parallel segments bring denom to about zero; any s will do then, so 0 is taken and t
            // follows from it.
            s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t leaves the segment it is pinned to that end and s worked out again. For
            // (0,0,0)-(2,0,0) against (1,1,0)-(1,3,0), t comes out as -0.5, becomes 0, s is 0.5
            // and the result 1.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

} // namespace

std::optional<bool> RoundOverlap(const btCollisionObject& a, const btCollisionObject& b, float depth) {
    std::optional<Core> ca = CoreOf(a);
    if (!ca) return std::nullopt;
    std::optional<Core> cb = CoreOf(b);
    if (!cb) return std::nullopt;
    float reach = ca->radius + cb->radius + depth; // depth < 0: closer than touching
    // Squaring would make a negative reach positive and report an overlap. Radii 0.5 and 0.3 with
    // depth -0.1 give a reach of 0.7.
    if (reach <= 0) return false;
    return SegmentDistance2(ca->p, ca->q, cb->p, cb->q) < reach * reach;
}

} // namespace bramble::physics_detail
