#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace bramble {

class VehicleScript;

// The panel over a vehicle: its name and the button that puts the player in the driver's seat.
class VehiclePopupScript : public Component {
public:
    Ref<Text> VehicleName;
    Ref<VehicleScript> AssociatedVehicle;
    Ref<Animator> vehicleanimator;
    BRAMBLE_FIELDS(VehiclePopupScript, VehicleName, AssociatedVehicle, vehicleanimator)

    void OnPhysicsTick() override;
    void EnterVehicle();
};

} // namespace bramble
