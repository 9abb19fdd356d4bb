#pragma once
#include "engine/animation/Animator.h"
#include "engine/net/NetTypeRegistry.h"
#include "prompts/ProximityPrompt.h"

namespace bramble {

class VehicleScript;

// The enter prompt of a vehicle: offered to a player on foot. Its scene object is switched off
// for everyone while someone drives, which removes the panel.
class VehicleProximityDetector : public ProximityPrompt {
public:
    Ref<VehicleScript> vehicle;
    Ref<Animator> CarAnimator;
    BRAMBLE_FIELDS(VehicleProximityDetector, uiPanelPrefab, yOffset, vehicle, CarAnimator)

    // Kept above the vehicle; never parked, the vehicle's own switch hides it.
    void UpdatePanelPosition() override { PlaceOverThing(); }

protected:
    bool ShowRule() const override;
    void FillPanel(GameObject& panel) override;
};

} // namespace bramble

BRAMBLE_NETWORKED(VehicleProximityDetector)
