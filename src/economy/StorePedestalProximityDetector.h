#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "prompts/ProximityPrompt.h"

namespace bramble {

class PurchasePopupScript;
class StorePedestalScript;

// The store pedestal's prompt: the offer and its price in green or red by the player's money,
// hidden while driving, building or holding an item (a pass shows its own gate or ferry).
class StorePedestalProximityDetector : public ProximityPrompt {
public:
    bool PlayerInRange = false;
    Ref<StorePedestalScript> associatedPedestal;
    Ref<PurchasePopupScript> popup;
    Ref<GameObject> GlowObject;
    Ref<GameObject> CarPadParent;
    BRAMBLE_FIELDS(StorePedestalProximityDetector, PlayerInRange, isHidden, associatedPedestal, playerhandler,
                   uiPanelPrefab, instantiatedPanel, playerTransform, yOffset, GlowObject, CarPadParent)

    void OnFrame() override;
    void OnTriggerExit(Collider& other) override;

    void RecheckPrice();
    // The title, subtitle and colours of the pedestal's offer.
    struct Offer {
        std::string title, subtitle;
        Color subtitleColor, background;
    };
    static Offer OfferOf(const StorePedestalScript& pedestal);

protected:
    bool ShowRule() const override;
    void FillPanel(GameObject& panel) override;
    void Entered() override;
    void Cleared() override;

private:
    void AdjustPassPrices();
};

} // namespace bramble

BRAMBLE_NETWORKED(StorePedestalProximityDetector)
