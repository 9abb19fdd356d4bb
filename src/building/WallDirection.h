#pragma once
#include "engine/math/Vector3.h"

namespace bramble {

// The edge of a grid cell a wall stands on.
enum class WallDirection { North = 0, East = 1, South = 2, West = 3 };

namespace WallDirections {

// Clockwise: after West comes North again.
inline WallDirection Next(WallDirection d) {
    return WallDirection((int(d) + 1) % 4);
}
// From a cell's centre towards that edge, one unit long: North +z, East +x, South -z, West -x.
inline Vector3 Outward(WallDirection d) {
    switch (d) {
    case WallDirection::North: return {0, 0, 1};
    case WallDirection::East: return {1, 0, 0};
    case WallDirection::South: return {0, 0, -1};
    case WallDirection::West: return {-1, 0, 0};
    }
    return {0, 0, 1};
}
// The turn about the vertical axis that stands a wall model (long along x) on that edge.
inline float Yaw(WallDirection d) {
    return 90.0f * float(int(d));
}

} // namespace WallDirections

} // namespace bramble
