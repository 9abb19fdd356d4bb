#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/LayerMask.h"
#include <vector>

namespace bramble {

// The gameplay camera: orbits its target at an angle and distance the user drags and pinches,
// and pulls in when scenery comes between. Runs in the late tick, after the player has moved.
class CameraScript : public Component {
public:
    Ref<GameObject> target;
    Vector3 offset;
    float rotationSpeed = 0.2f;
    float verticalSensitivity = 0.5f;
    float minDistance = 0.5f;
    float maxDistance = 5.0f;
    float minVerticalAngle = -20.0f;
    float maxVerticalAngle = 60.0f;
    LayerMask collisionLayers;
    LayerMask drivingcollisionLayers;
    float zoomSpeed = 0.01f;
    float collisionBufferMultiplier = 1.0f;
    float currentDistance = 0;
    float desiredDistance = 0;
    float currentVerticalAngle = 0;
    float currentHorizontalAngle = 0;
    std::vector<int> activeTouchIds;
    bool isRotatingWithMouse = false;
    bool hasInitializedRotation = false;
    BRAMBLE_FIELDS(CameraScript, target, offset, rotationSpeed, verticalSensitivity, minDistance, maxDistance,
                   minVerticalAngle, maxVerticalAngle, zoomSpeed, collisionBufferMultiplier, currentDistance,
                   desiredDistance, currentVerticalAngle, currentHorizontalAngle, isRotatingWithMouse,
                   hasInitializedRotation)

    void OnFirstFrame() override;
    void OnLateTick() override;

    // Pitch -= rotationX (clamped), yaw += rotationY.
    void RotateCamera(float rotationX, float rotationY);
    // desiredDistance += increment, clamped to the distance limits.
    void ZoomCamera(float increment);
};

} // namespace bramble
