#pragma once
#include "engine/animation/Animator.h"
#include "engine/net/NetTypeRegistry.h"
#include "prompts/ProximityPrompt.h"

namespace bramble {

// The prompt of a lever; only offered to an empty hand.
class LeverProximityDetector : public ProximityPrompt {
public:
    Ref<Component> bridge; // a BridgeTarget
    Ref<Animator> CarAnimator;
    bool IsMapBridge = false;
    BRAMBLE_FIELDS(LeverProximityDetector, uiPanelPrefab, yOffset, bridge, CarAnimator, IsMapBridge)

    void UpdatePanelPosition() override;

protected:
    bool ShowRule() const override;
    void FillPanel(GameObject& panel) override;
};

} // namespace bramble

BRAMBLE_NETWORKED(LeverProximityDetector)
