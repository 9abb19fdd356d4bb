#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "prompts/ProximityPrompt.h"

namespace bramble {

class PlantPotPopup;

// The prompt of a plant pot: plant a held seed packet, or see what grows.
class PlantPotProximityDetector : public ProximityPrompt {
public:
    Ref<Component> plantpot; // a PlantPotTarget
    Ref<PlantPotPopup> popup;
    BRAMBLE_FIELDS(PlantPotProximityDetector, plantpot, uiPanelPrefab, yOffset, isHidden)

    void UpdateUIText();
    // The panel text for the pot as it stands and the seed the player holds.
    std::string PanelText() const;

protected:
    bool ShowRule() const override;
    void FillPanel(GameObject& panel) override;
};

} // namespace bramble

BRAMBLE_NETWORKED(PlantPotProximityDetector)
