#pragma once
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>

namespace bramble {

inline btVector3 ToBullet(Vector3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 FromBullet(const btVector3& v) {
    return {float(v.x()), float(v.y()), float(v.z())};
}
// Both libraries use the same quaternion product, so the components carry over unchanged.
inline btQuaternion ToBullet(const Quaternion& q) {
    Quaternion n = Quaternion::Normalize(q);
    return btQuaternion(n.x, n.y, n.z, n.w);
}
inline Quaternion FromBullet(const btQuaternion& q) {
    return {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}

} // namespace bramble
