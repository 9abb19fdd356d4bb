#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "player/OrbitCamera.h"

namespace bramble {

class ClientPlayerScript;

// The orbit camera of the client player variant: the same camera, except that the client player
// it belongs to says whether it drives, and one collision pass uses the mask that fits.
class ClientCameraScript : public OrbitCamera<NetworkedComponent> {
public:
    Ref<ClientPlayerScript> associatedPlayer;
    BRAMBLE_FIELDS(ClientCameraScript, target, offset, rotationSpeed, verticalSensitivity, minDistance,
                   maxDistance, minVerticalAngle, maxVerticalAngle, zoomSpeed, collisionBufferMultiplier,
                   currentDistance, desiredDistance, currentVerticalAngle, currentHorizontalAngle,
                   isRotatingWithMouse, hasInitializedRotation, associatedPlayer)

protected:
    void Collide() override;
};

} // namespace bramble

BRAMBLE_NETWORKED(ClientCameraScript)
