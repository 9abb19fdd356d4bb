/*
 * Offers to store the held item while the slot or paint machine suits it, and closes the panel
 * once the hand is empty. OnFrame notices the empty hand before the base class runs and calls
 * UpdatePanelPosition, which starts the closing animation and clears playerTransform, so the next
 * frame does not start it again.
 */
#include "prompts/ItemSlotProximityDetector.h"
#include "farming/ItemSlotTarget.h"
#include "farming/ItemsHandler.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "presentation/EffectsHandler.h"
#include "prompts/ItemSlotPopupScript.h"
#include "prompts/PromptTargets.h"

namespace bramble {

bool ItemSlotProximityDetector::ShowRule() const {
    PlayerHandler* p = Player();
    if (!p) return false;
    if (IsPaintMachine) {
        ItemsHandler* items = ItemsHandler::Instance();
        int held = HeldItem();
        // The range tests must come before the indexing: with 10 entries in ItemColor only ids 0
        // to 9 are looked up, and an id without a colour hides the prompt.
        return !p->IsDriving && held != PlayerHandler::kEmptyHand && items && held >= 0 &&
               size_t(held) < items->ItemColor.size() && items->ItemColor[size_t(held)] != nullptr;
    }
    auto* slot = TargetOf<ItemSlotTarget>(itemslot);
    PlayerHand* hand = Hand();
    return slot && hand && !p->IsDriving && slot->AcceptsHeldItem(hand->HeldItem());
}

void ItemSlotProximityDetector::UpdatePanelPosition() {
    PlayerHandler* p = Player();
    if (!p || HeldItem() == PlayerHandler::kEmptyHand) {
        if (!instantiatedPanel) return;
        Ref<ProximityPrompt> self = this;
        Ref<GameObject> panel = instantiatedPanel;
        EffectsHandler::ScaleDownAndDisappear(panel.Get(), [self, panel] {
            // The prompt may be gone or hold another panel when the animation ends, so End runs
            // only if the closing panel is still the current one.
            if (self && self->instantiatedPanel == panel.Get()) self->End();
        });
        playerTransform = nullptr; // no further placing while it closes
        return;
    }
    PlaceOverThing();
}

void ItemSlotProximityDetector::OnFrame() {
    PlayerHandler* p = Player();
    if (playerTransform && instantiatedPanel && p && HeldItem() == PlayerHandler::kEmptyHand) {
        UpdatePanelPosition();
        return;
    }
    ProximityPrompt::OnFrame();
}

void ItemSlotProximityDetector::FillPanel(GameObject& panel) {
    if (auto* popup = panel.GetComponent<ItemSlotPopupScript>()) popup->AssociatedItemSlot = itemslot;
}

} // namespace bramble
