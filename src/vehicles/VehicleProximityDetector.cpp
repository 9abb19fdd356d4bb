/*
 * Decides when the enter panel may show and hands a new panel the vehicle, animator and name it
 * works with.
 */
#include "vehicles/VehicleProximityDetector.h"
#include "player/PlayerHandler.h"
#include "vehicles/VehiclePopupScript.h"
#include "vehicles/VehicleScript.h"

namespace bramble {

bool VehicleProximityDetector::ShowRule() const {
    PlayerHandler* p = Player();
    return p && !p->IsDriving;
}

void VehicleProximityDetector::FillPanel(GameObject& panel) {
    auto* popup = panel.GetComponent<VehiclePopupScript>();
    if (!popup) return;
    // The panel checks this reference every physics tick and destroys itself when it is null.
    popup->AssociatedVehicle = vehicle;
    popup->vehicleanimator = CarAnimator;
    if (popup->VehicleName && vehicle) popup->VehicleName->text = vehicle->VehicleName;
}

} // namespace bramble
