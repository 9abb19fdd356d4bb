/*
 * Shows a pot's panel to a player on foot who holds a seed packet or stands at a growing pot, and
 * words it from the pot's stage. FillPanel gives the popup a reference back to this prompt, so a
 * click can refresh the text after planting.
 */
#include "prompts/PlantPotProximityDetector.h"
#include "farming/ItemsHandler.h"
#include "farming/PlantPotTarget.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "prompts/PlantPotPopup.h"
#include "prompts/PromptTargets.h"

namespace bramble {

bool PlantPotProximityDetector::ShowRule() const {
    PlayerHandler* p = Player();
    auto* pot = TargetOf<PlantPotTarget>(plantpot);
    return p && pot && !p->IsDriving &&
           (HeldItem() == ItemsHandler::kSeedPacket || pot->GrowingStageNow() != 0);
}

std::string PlantPotProximityDetector::PanelText() const {
    ItemsHandler* items = ItemsHandler::Instance();
    auto* pot = TargetOf<PlantPotTarget>(plantpot);
    if (!items || !pot) return {};
    // A fruit named "Apple" reads "Growing Apples"; at stage 0 the held seed is named instead,
    // with ID 0 when there is no hand.
    if (pot->GrowingStageNow() != 0)
        return "Growing " + items->NameOf(pot->GrowingFruitID()) + "s\n(Grows offline)";
    return "Plant " + items->NameOf(Hand() ? Hand()->cachedSeedID : 0) + " Seed";
}

void PlantPotProximityDetector::UpdateUIText() {
    if (popup && popup->MainText) popup->MainText->text = PanelText();
}

void PlantPotProximityDetector::FillPanel(GameObject& panel) {
    popup = panel.GetComponent<PlantPotPopup>();
    if (!popup) return;
    popup->plantID = Hand() ? Hand()->cachedSeedID : 0;
    popup->associatedpot = plantpot;
    popup->plantprox = this;
    UpdateUIText();
}

} // namespace bramble
