#pragma once
#include "engine/math/Quaternion.h"
#include <cmath>

namespace bramble {

// A rotation as the plot file stores it, in the engine's x, y, z, w order.
struct SerializableQuaternion {
    float x = 0, y = 0, z = 0, w = 1;

    SerializableQuaternion() = default;
    SerializableQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit SerializableQuaternion(const Quaternion& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}

    // A hand-edited or damaged file can hold a rotation of zero length, which would squash the
    // object to nothing; that one comes back as no rotation. Others are returned bit for bit.
    Quaternion ToQuaternion() const {
        float len2 = x * x + y * y + z * z + w * w;
        if (!std::isfinite(len2) || len2 < 1e-12f) return Quaternion::Identity();
        return {x, y, z, w};
    }
    bool operator==(const SerializableQuaternion&) const = default;
};

} // namespace bramble
