/*
 * Carries out a press on the enter panel, from the engine sound to handing over to the vehicle,
 * and removes the panel once its vehicle or prompt object is gone or switched off.
 */
#include "vehicles/VehiclePopupScript.h"
#include "engine/core/Device.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "vehicles/VehicleScript.h"

namespace bramble {

void VehiclePopupScript::EnterVehicle() {
    PlayerHandler* player = PlayerHandler::Instance();
    if (player && player->soundhandler) player->soundhandler->StartCar();
    if (PlayerHand* hand = player ? player->Hand() : nullptr; hand && hand->EquippedItem != PlayerHandler::kEmptyHand)
        hand->DropItem();
    if (vehicleanimator) vehicleanimator->SetBool("Opened", false);
    if (AssociatedVehicle) AssociatedVehicle->EnterVehicle();
    device().Destroy(&gameObject());
}

void VehiclePopupScript::OnPhysicsTick() {
    VehicleScript* vehicle = AssociatedVehicle.Get();
    // A missing or disabled vehicle counts as gone, but a vehicle that merely has no prompt object
    // does not.
    bool gone = !vehicle || !vehicle->IsActiveAndEnabled() ||
                (vehicle->AssociatedProximityDetector && !vehicle->AssociatedProximityDetector->ActiveInHierarchy());
    if (gone) device().Destroy(&gameObject());
}

} // namespace bramble
