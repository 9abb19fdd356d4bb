#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/net/ServerRpc.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include <vector>

namespace bramble {

class BoxCollider;

// The submarine's carrier: what comes aboard is parented to the submarine, so it travels along,
// and character controllers aboard are kept in step with its moves and jumps. In a network game
// the parenting goes through the host, which takes it only for an object inside the carrier
// volume at that moment (and lets go only of what hangs under the submarine).
class SubmarinePhysics : public NetworkedComponent {
public:
    struct TrackedObject {
        Ref<Rigidbody> rigidbody;
        Ref<CharacterController> characterController;
        Vector3 relativePosition; // controller position minus submarine position
    };

    std::vector<TrackedObject> trackedObjectsOnBoat;
    Vector3 lastBoatPosition;
    float checkInterval = 1.0f; // seconds between asking the host again for the player aboard
    float nextCheckTime = 0;
    float teleportThreshold = 5.0f;
    bool isPlayerInArea = false;
    Ref<GameObject> player;
    BRAMBLE_FIELDS(SubmarinePhysics, lastBoatPosition, checkInterval, nextCheckTime, teleportThreshold, isPlayerInArea,
                   player)

    void OnFirstFrame() override;
    void OnPhysicsTick() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    void SetParentTransformServerRpc(uint64_t networkObjectId, ServerRpcParams params);
    ServerRpc<&SubmarinePhysics::SetParentTransformServerRpc> setParentTransformServerRpc{this, 391551930u};
    void SetParentNullServerRpc(uint64_t networkObjectId, ServerRpcParams params);
    ServerRpc<&SubmarinePhysics::SetParentNullServerRpc> setParentNullServerRpc{this, 1506234850u};

    // Whether the object stands inside the carrier volume now.
    bool InCarrierVolume(const GameObject& object) const;

private:
    void Parent(GameObject& object);
    void Unparent(GameObject& object);
    void UpdateFreezing();
    BoxCollider* Volume() const;
};

} // namespace bramble

BRAMBLE_NETWORKED(SubmarinePhysics)
