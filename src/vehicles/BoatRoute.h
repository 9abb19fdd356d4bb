#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include <vector>

namespace bramble {

// Sails its object round a closed loop of waypoints at a steady speed, turning its bow towards
// the next one as it goes, and lies at the first one for a while. Only the device that owns the world sails it; the others follow its network
// transform, and every device's BoatScript carries what stands aboard.
class BoatRoute : public Component {
public:
    std::vector<Vector3> waypoints; // world positions, visited in order and back to the first
    float speed = 4.0f;             // units a second
    float turnSpeed = 30.0f;        // degrees a second
    float pauseSeconds = 8.0f;      // at the first waypoint
    int nextWaypoint = 0;
    float waiting = 0;
    BRAMBLE_FIELDS(BoatRoute, waypoints, speed, turnSpeed, pauseSeconds, nextWaypoint, waiting)

    void OnPhysicsTick() override;
};

} // namespace bramble
