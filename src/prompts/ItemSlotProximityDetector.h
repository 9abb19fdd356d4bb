#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "player/PlayerHandler.h"
#include "prompts/ProximityPrompt.h"

namespace bramble {

// The prompt of a storage slot or paint machine: store the held item when the slot takes it.
class ItemSlotProximityDetector : public ProximityPrompt {
public:
    Ref<Component> itemslot; // an ItemSlotTarget
    bool IsPaintMachine = false;
    BRAMBLE_FIELDS(ItemSlotProximityDetector, itemslot, playerhandler, uiPanelPrefab, IsPaintMachine,
                   isHidden, yOffset)

    void UpdatePanelPosition() override;
    // After a store the hand is empty: the panel closes rather than parks.
    void OnFrame() override;

protected:
    bool ShowRule() const override;
    void FillPanel(GameObject& panel) override;
};

} // namespace bramble

BRAMBLE_NETWORKED(ItemSlotProximityDetector)
