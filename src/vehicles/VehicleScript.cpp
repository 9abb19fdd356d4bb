/*
 * Carries a vehicle between parked and driven. Entering freezes the body, hands the player the
 * controller and switches the body colliders off; a normal exit releases the body to gravity and
 * freezes it again after a short settling time. Those paths share settleGeneration_, which tells a
 * waiting settling routine that a later entry or exit has replaced it. While driven, ground
 * contacts add up the time in water until the vehicle sinks and the player drowns. Prompt changes
 * go through the host, which passes them on to the clients.
 */
#include "vehicles/VehicleScript.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/ControllerColliderHit.h"
#include "player/PlayerHandler.h"
#include "vehicles/CarController.h"
#include "session/Session.h"

namespace bramble {

void VehicleScript::OnFirstFrame() {
    if (car) car->SetEnabled(false);
    Freeze();
    // A vehicle that is already being driven when this copy starts does not get its prompt
    // switched on.
    if (AssociatedProximityDetector && !IsBeingDriven) AssociatedProximityDetector->SetActive(true);
}

// A kinematic body ignores forces, so the vehicle stays put until InternalExitVehicle or
// HandleWaterCollision releases it.
void VehicleScript::Freeze() {
    if (!SinkRigidbody) return;
    SinkRigidbody->SetUseGravity(false);
    SinkRigidbody->SetIsKinematic(true);
}

// The controller is skipped because it is switched on its own: EnterVehicle enables it just before
// calling this with false, which would otherwise turn it off again.
void VehicleScript::SetBodyColliders(bool enabled) {
    for (auto& object : ToDisble)
        if (object)
            for (Collider* c : object->GetComponents<Collider>())
                if (c != car.Get()) c->SetEnabled(enabled);
}

void VehicleScript::ShowPrompt(bool shown) {
    if (AssociatedProximityDetector) AssociatedProximityDetector->SetActive(shown);
}

void VehicleScript::EnterVehicle() {
    PlayerHandler* player = PlayerHandler::Instance();
    if (!player || player->IsDriving) return;
    IsBeingDriven = true;
    ++settleGeneration_;
    Freeze();
    // A car on its own wheels is its own driven body; its controller is only the seat.
    if (car && !MovesItself()) car->SetEnabled(true);
    player->DriveVehicle(car.Get(), this);
    SetBodyColliders(false);
    if (Session::Of(device()).IsMultiplayer() && AssociatedProximityDetector) {
        ShowPrompt(false);
        updateProximityDetectorStateClientRpc(false);
    }
}

// Undoes the body, collider and controller changes of EnterVehicle. The prompt is not touched
// here; SetPromptShown is the separate way to bring it back.
void VehicleScript::CancelEnter() {
    IsBeingDriven = false;
    if (car) car->SetEnabled(false);
    SetBodyColliders(true);
    Freeze();
}

// Looks for a player who holds this controller instead of reading IsBeingDriven, which is set
// before the player is handed the vehicle.
bool VehicleScript::IsBeingDrivenHere() const {
    for (PlayerHandler* p : device().FindObjectsOfType<PlayerHandler>(true))
        if (p->vehicleController && p->vehicleController.Get() == car.Get()) return true;
    return false;
}

void VehicleScript::ExitVehicle() {
    InternalExitVehicle();
    if (AssociatedProximityDetector) setProximityDetectorStateServerRpc(true);
    updateExitVehicleClientRpc();
}

void VehicleScript::DriverLeft() {
    // Parked where it stands: frozen at once, no settling on the host's copy of a body the
    // visitor was moving.
    IsBeingDriven = false;
    ++settleGeneration_;
    if (car) car->SetEnabled(false);
    SetBodyColliders(true);
    Freeze();
    if (auto* identity = GetNetworkObject()) identity->ChangeOwnership(0);
    if (AssociatedProximityDetector) setProximityDetectorStateServerRpc(true);
    updateExitVehicleClientRpc();
}

void VehicleScript::InternalExitVehicle() {
    IsBeingDriven = false;
    if (SinkRigidbody) {
        SinkRigidbody->SetUseGravity(true);
        SinkRigidbody->SetIsKinematic(false);
    }
    if (car) car->SetEnabled(false);
    StartRoutine(GravityHandling());
    SetBodyColliders(true);
}

Routine VehicleScript::GravityHandling() {
    // Say an exit at 0 s takes generation 1, a new entry at 1 s makes it 2 and a second exit at 2
    // s makes it 3. The first routine wakes at 3 s, sees 1 against 3 and does nothing; the second
    // freezes the body at 5 s.
    uint64_t generation = ++settleGeneration_;
    co_await Wait(kSettleSeconds);
    // A newer entry or leave owns the body now.
    if (generation == settleGeneration_ && !IsBeingDriven) Freeze();
}

void VehicleScript::OnControllerHit(const ControllerColliderHit& hit) {
    if (hit.collider) GroundContact(hit.collider->gameObject().CompareTag("Water"));
}

bool VehicleScript::DrivenFromHere() const {
    if (!IsBeingDriven) return false;
    if (!Session::Of(device()).IsMultiplayer()) return true;
    NetworkObject* identity = GetNetworkObject();
    return identity && identity->IsSpawned() && identity->IsOwner();
}

bool VehicleScript::MovesItself() const {
    return GetComponent<CarController>() != nullptr;
}

void VehicleScript::GroundContact(bool water) {
    if (!IsBeingDriven) return;
    // Time in water has to be unbroken by other ground: after 1.5 s in water, one touch of land
    // means the full two seconds are needed again. A frame with no contact at all neither adds
    // time nor resets it.
    if (!water) {
        isInWater = false;
        waterCollisionTime = 0;
        return;
    }
    if (!isInWater) {
        isInWater = true;
        waterCollisionTime = 0;
    }
    // A frame's moves may touch the water several times; it is one frame of contact.
    int64_t frame = device().GetTime().frameCount;
    if (frame == lastWaterFrame_) return;
    lastWaterFrame_ = frame;
    waterCollisionTime += device().GetTime().deltaTime;
    if (waterCollisionTime >= requiredTimeInWater) HandleWaterCollision();
}

void VehicleScript::HandleWaterCollision() {
    // With the body colliders, the sink collider and the controller all off, the released body is
    // free to fall through the surface.
    SetBodyColliders(false);
    if (SinkRigidbody) {
        SinkRigidbody->SetIsKinematic(false);
        SinkRigidbody->SetUseGravity(true);
    }
    if (SinkBoxCollider) SinkBoxCollider->SetEnabled(false);
    if (car) car->SetEnabled(false);
    StartRoutine(TriggerActionAfterDelay(kDrownDelay));
    // Starting again from zero means a further contact needs the full time before it can start
    // another drowning.
    isInWater = false;
    waterCollisionTime = 0;
}

Routine VehicleScript::TriggerActionAfterDelay(float delay) {
    co_await Wait(delay);
    // The player is looked up after the wait, since the one who was driving may be gone by then.
    if (PlayerHandler* player = PlayerHandler::Instance()) player->Drown();
}

void VehicleScript::SetProximityDetectorStateServerRpc(bool state) {
    if (!AssociatedProximityDetector) return;
    ShowPrompt(state);
    updateProximityDetectorStateClientRpc(state);
}

void VehicleScript::UpdateProximityDetectorStateClientRpc(bool state) {
    ShowPrompt(state);
}

void VehicleScript::UpdateExitVehicleClientRpc() {
    // After DriverLeft the host's body is already frozen, and running the exit there as well would
    // set it falling again.
    if (!IsHost()) InternalExitVehicle();
}

} // namespace bramble
