#pragma once
#include "economy/SellPopupScript.h"
#include "engine/math/Color.h"
#include "engine/net/NetTypeRegistry.h"
#include "player/PlayerHandler.h"
#include "prompts/ProximityPrompt.h"
#include <vector>

namespace bramble {

// The sell point's prompt: shows the held item's price above the sell point while it is worth
// something, and sells it on press.
class SellProximityScript : public ProximityPrompt {
public:
    int CurrentItemOption = 10000; // the empty hand: forces a refill at the next show
    bool PlayerInRange = false;
    Ref<SellPopupScript> sellpopup;
    std::vector<Color> TextColors{Color{1, 1, 1, 1}, Color{1.0f, 0.84f, 0.2f, 1}};
    BRAMBLE_FIELDS(SellProximityScript, CurrentItemOption, PlayerInRange, isHidden, playerhandler,
                   uiPanelPrefab, instantiatedPanel, playerTransform, sellpopup, TextColors, yOffset)

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnFrame() override;

    void RefreshSellInfo();

protected:
    bool ChecksDrivingAtEnter() const override { return false; }
    bool PlacesAtEnter() const override { return false; }
    bool ShowRule() const override;
    void FillPanel(GameObject& panel) override;
    void Entered() override;
    void Cleared() override;
};

} // namespace bramble

BRAMBLE_NETWORKED(SellProximityScript)
