#pragma once
#include "engine/math/Vector3.h"

namespace bramble {

// A position or scale as the plot file stores it.
struct SerializableVector3 {
    float x = 0, y = 0, z = 0;

    SerializableVector3() = default;
    SerializableVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit SerializableVector3(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}

    Vector3 ToVector3() const { return {x, y, z}; }
    bool operator==(const SerializableVector3&) const = default;
};

} // namespace bramble
