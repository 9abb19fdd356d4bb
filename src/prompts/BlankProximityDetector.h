#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "farming/OldCrateHandler.h"
#include "player/PlayerHandler.h"
#include "prompts/ProximityPrompt.h"

namespace bramble {

// The general prompt: what it does is its Function (1 garage door, 2 old crate, 3 key door,
// 4 meteor altar) unless it opens the zones menu (IsNotZones false).
class BlankProximityDetector : public ProximityPrompt {
public:
    Ref<Component> attachedgaragedoor;
    Ref<OldCrateHandler> attachedcrate;
    Ref<Component> attacheddkeydoor;
    Ref<Component> attachedaltar;
    bool IsNotZones = true;
    int Function = 0;
    BRAMBLE_FIELDS(BlankProximityDetector, playerhandler, attachedgaragedoor, attachedcrate, attacheddkeydoor,
                   IsNotZones, Function, isHidden, uiPanelPrefab, yOffset)

    void UpdatePanelPosition() override;

protected:
    bool ShowRule() const override;
    void FillPanel(GameObject& panel) override;

private:
    bool HandFits() const;
};

} // namespace bramble

BRAMBLE_NETWORKED(BlankProximityDetector)
