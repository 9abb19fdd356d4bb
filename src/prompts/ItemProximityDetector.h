#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "farming/ItemScript.h"
#include "prompts/ProximityPrompt.h"

namespace bramble {

// The prompt of a world item: take it when the hand is empty.
class ItemProximityDetector : public ProximityPrompt {
public:
    Ref<ItemScript> parentitem;
    bool PlayerInRange = false;
    BRAMBLE_FIELDS(ItemProximityDetector, PlayerInRange, parentitem, uiPanelPrefab, yOffset)

    // The texts the panel shows for an item, as the panel fills them.
    static std::string NameShown(const ItemScript& item);

protected:
    bool ChecksDrivingAtEnter() const override { return false; }
    bool ShowRule() const override;
    void FillPanel(GameObject& panel) override;
    bool OnPlayerCanvas() const override { return true; }
    bool PlacesAtEnter() const override { return false; }
    void Entered() override {
        PlayerInRange = true;
        isHidden = false;
    }
    void Cleared() override { PlayerInRange = false; }
};

} // namespace bramble

BRAMBLE_NETWORKED(ItemProximityDetector)
