/*
 * Moves the boat one straight step per physics tick towards the next waypoint, and counts down the
 * pause at the first one before moving on.
 */
#include "vehicles/BoatRoute.h"
#include "engine/core/Device.h"
#include "session/Session.h"
#include <algorithm>

namespace bramble {

void BoatRoute::OnPhysicsTick() {
    if (waypoints.empty() || !Session::Of(device()).OwnsTheWorld()) return;
    float dt = device().GetTime().fixedDeltaTime;
    if (waiting > 0) {
        waiting -= dt;
        return;
    }
    if (nextWaypoint < 0 || size_t(nextWaypoint) >= waypoints.size()) nextWaypoint = 0;
    Transform& t = transform();
    Vector3 to = waypoints[size_t(nextWaypoint)] - t.Position();
    float distance = to.Magnitude();
    float step = speed * dt;
    // At speed 4 and a 0.02 s tick the step is 0.08, so anything nearer snaps to the mark. This
    // also keeps a zero distance out of the division below.
    if (distance <= step) {
        t.SetPosition(waypoints[size_t(nextWaypoint)]);
        // It lies at its first mark a while, for passengers to step aboard.
        if (nextWaypoint == 0) waiting = pauseSeconds;
        nextWaypoint = int((size_t(nextWaypoint) + 1) % waypoints.size());
        return;
    }
    Vector3 flat{to.x, 0, to.z};
    // A target straight above or below gives no heading to turn to.
    if (flat.SqrMagnitude() > 1e-6f)
        t.SetRotation(Quaternion::RotateTowards(t.Rotation(), Quaternion::LookRotation(flat), turnSpeed * dt));
    t.SetPosition(t.Position() + to / distance * step);
}

} // namespace bramble
