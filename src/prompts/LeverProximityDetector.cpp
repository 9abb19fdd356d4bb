/*
 * Offers a lever's panel to an empty-handed player on foot and copies the lever's bridge or
 * animator into the popup that acts on it.
 */
#include "prompts/LeverProximityDetector.h"
#include "player/PlayerHandler.h"
#include "prompts/LeverPopupScript.h"

namespace bramble {

bool LeverProximityDetector::ShowRule() const {
    PlayerHandler* p = Player();
    return p && !p->IsDriving && HeldItem() == PlayerHandler::kEmptyHand;
}

// Entry calls this without asking ShowRule, so a full hand at that moment drops the panel.
void LeverProximityDetector::UpdatePanelPosition() {
    PlayerHandler* p = Player();
    if (!p || HeldItem() != PlayerHandler::kEmptyHand) {
        DropPanelAtOnce();
        return;
    }
    PlaceOverThing();
}

void LeverProximityDetector::FillPanel(GameObject& panel) {
    auto* popup = panel.GetComponent<LeverPopupScript>();
    if (!popup) return;
    popup->IsBridge = IsMapBridge;
    if (IsMapBridge)
        popup->bridgescript = bridge;
    else
        popup->caranimator = CarAnimator;
}

} // namespace bramble
