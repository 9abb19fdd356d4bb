#pragma once
#include "engine/core/Routine.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/net/ServerRpc.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "player/DrivableVehicle.h"
#include <string>
#include <vector>

namespace bramble {

// A drivable vehicle's side of entering and leaving: a frozen body with its colliders while
// parked, a character controller the driver's player moves while driven, the enter prompt hidden
// from everyone while someone drives, and sinking after two seconds in water.
class VehicleScript : public NetworkedComponent, public DrivableVehicle {
public:
    static constexpr float kSettleSeconds = 3.0f;
    static constexpr float kDrownDelay = 1.0f;

    std::string VehicleName;
    Ref<CharacterController> car;
    int test = 0;
    Ref<BoxCollider> SinkBoxCollider;
    Ref<Rigidbody> SinkRigidbody;
    std::vector<Ref<GameObject>> ToDisble;
    Ref<GameObject> AssociatedProximityDetector; // the prompt's scene object
    float waterCollisionTime = 0;
    bool isInWater = false;
    float requiredTimeInWater = 2.0f;
    bool IsBeingDriven = false;
    BRAMBLE_FIELDS(VehicleScript, VehicleName, car, test, SinkBoxCollider, SinkRigidbody, ToDisble,
                   AssociatedProximityDetector, waterCollisionTime, isInWater, requiredTimeInWater,
                   IsBeingDriven)

    void OnFirstFrame() override;
    void OnControllerHit(const ControllerColliderHit& hit) override;
    // One frame's contact of the driven body with the ground: the sea, or anything else.
    void GroundContact(bool water);
    // Driven, and moved from this device (single player, or the owner of the network copy).
    bool DrivenFromHere() const;

    // Called by the prompt's panel on the entering player's device.
    void EnterVehicle();
    void InternalExitVehicle();
    void HandleWaterCollision();
    Routine GravityHandling();
    Routine TriggerActionAfterDelay(float delay);

    // DrivableVehicle
    CharacterController* DrivenBody() override { return car.Get(); }
    void ExitVehicle() override;
    void CancelEnter() override;
    bool IsBeingDrivenHere() const override;
    void SetPromptShown(bool shown) override { setProximityDetectorStateServerRpc(shown); }
    void DriverLeft() override;
    bool MovesItself() const override;

    void SetProximityDetectorStateServerRpc(bool state);
    ServerRpc<&VehicleScript::SetProximityDetectorStateServerRpc> setProximityDetectorStateServerRpc{this, 924023295u};
    void UpdateProximityDetectorStateClientRpc(bool state);
    ClientRpc<&VehicleScript::UpdateProximityDetectorStateClientRpc> updateProximityDetectorStateClientRpc{
        this, 946010621u};
    void UpdateExitVehicleClientRpc();
    ClientRpc<&VehicleScript::UpdateExitVehicleClientRpc> updateExitVehicleClientRpc{this, 1499562400u};

private:
    void SetBodyColliders(bool enabled);
    void ShowPrompt(bool shown);
    void Freeze();
    uint64_t settleGeneration_ = 0;
    int64_t lastWaterFrame_ = -1;
};

} // namespace bramble

BRAMBLE_NETWORKED(VehicleScript)
