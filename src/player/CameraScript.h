#pragma once
#include "engine/core/Component.h"
#include "player/OrbitCamera.h"

namespace bramble {

// The gameplay camera: orbits its target at an angle and distance the user drags and pinches,
// and pulls in when scenery comes between. Runs in the late tick, after the player has moved.
class CameraScript : public OrbitCamera<Component> {
public:
    BRAMBLE_FIELDS(CameraScript, target, offset, rotationSpeed, verticalSensitivity, minDistance, maxDistance,
                   minVerticalAngle, maxVerticalAngle, zoomSpeed, collisionBufferMultiplier, currentDistance,
                   desiredDistance, currentVerticalAngle, currentHorizontalAngle, isRotatingWithMouse,
                   hasInitializedRotation)

protected:
    // The driving pass always; the walking pass too unless the local player drives.
    void Collide() override;
};

} // namespace bramble
