#pragma once
#include "engine/core/GameObject.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/physics/LayerMask.h"
#include <functional>
#include <vector>

namespace bramble {

// The orbit camera of the client player variant: the same camera, except that the player it
// belongs to says whether it drives, and one collision pass uses the mask that fits.
class ClientCameraScript : public NetworkedComponent {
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
    // Whether the associated client player drives; the client player variant sets it.
    std::function<bool()> associatedPlayerDriving;
    BRAMBLE_FIELDS(ClientCameraScript, target, offset, rotationSpeed, verticalSensitivity, minDistance,
                   maxDistance, minVerticalAngle, maxVerticalAngle, zoomSpeed, collisionBufferMultiplier,
                   currentDistance, desiredDistance, currentVerticalAngle, currentHorizontalAngle,
                   isRotatingWithMouse, hasInitializedRotation)

    void OnFirstFrame() override;
    void OnLateTick() override;

    void RotateCamera(float rotationX, float rotationY);
    void ZoomCamera(float increment);
};

} // namespace bramble

BRAMBLE_NETWORKED(ClientCameraScript)
