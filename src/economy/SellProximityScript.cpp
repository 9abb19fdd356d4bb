/*
 * Runs the sell point's prompt for the local player. Entering the trigger leads to a panel that
 * FillPanel fills; from then on OnFrame asks ShowRule whether to place or hide it, and refills it
 * when the held item differs from CurrentItemOption. Leaving the trigger drops the panel at once.
 */
#include "economy/SellProximityScript.h"
#include "economy/SellPopupScript.h"
#include "engine/physics/Collider.h"
#include "farming/ItemsHandler.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "session/Session.h"

namespace bramble {

// The header writes CurrentItemOption's starting value as a plain 10000; this stops the build if
// the empty-hand id ever moves away from it.
static_assert(PlayerHandler::kEmptyHand == 10000);

void SellProximityScript::OnTriggerEnter(Collider& other) {
    if (!IsLocalBody(other) || instantiatedPanel) return;
    // In a network game every body carries a handler; the one that walked in is the local one.
    if (Session::Of(device()).IsMultiplayer())
        if (auto* body = other.gameObject().GetComponent<PlayerHandler>()) playerhandler = body;
    ProximityPrompt::OnTriggerEnter(other);
}

void SellProximityScript::OnTriggerExit(Collider& other) {
    if (!IsLocalBody(other) || !instantiatedPanel) return;
    PlayerInRange = false;
    DropPanelAtOnce();
}

void SellProximityScript::Entered() {
    PlayerInRange = true;
    isHidden = false;
}

void SellProximityScript::Cleared() {
    PlayerInRange = false;
}

void SellProximityScript::FillPanel(GameObject& panel) {
    sellpopup = panel.GetComponent<SellPopupScript>();
    PlayerHandler* p = Player();
    // A new panel is filled whatever CurrentItemOption says, since that may still name the same
    // item from an earlier visit. With an empty hand there is nothing to fill in, and OnFrame does
    // it later.
    if (p && HeldItem() != PlayerHandler::kEmptyHand) RefreshSellInfo();
}

bool SellProximityScript::ShowRule() const {
    PlayerHandler* p = Player();
    ItemsHandler* items = ItemsHandler::Instance();
    int held = HeldItem();
    if (!p || !items || p->IsDriving || held == PlayerHandler::kEmptyHand) return false;
    return items->IsItem(held) && items->ItemValue[size_t(held)] != 0;
}

void SellProximityScript::OnFrame() {
    if (!playerTransform || !instantiatedPanel) return;
    if (ShowRule()) {
        if (CurrentItemOption != HeldItem()) RefreshSellInfo();
        PlaceOverThing();
        return;
    }
    // Forgetting the item forces a refill at the next show. If a plain item 12 is put away and a
    // golden 12 is held later, the ids match, and only this reset makes the text change to the
    // key.
    CurrentItemOption = PlayerHandler::kEmptyHand;
    HidePanelPosition();
}

void SellProximityScript::RefreshSellInfo() {
    PlayerHandler* p = Player();
    ItemsHandler* items = ItemsHandler::Instance();
    PlayerHand* hand = Hand();
    if (!p || !hand || !items || !sellpopup || !items->IsItem(hand->EquippedItem)) return;
    int held = hand->EquippedItem;
    SellPopupScript& popup = *sellpopup;
    // A TextColors list set shorter than two entries still works: plain falls back to white and
    // golden to plain.
    Color plain = TextColors.size() > 0 ? TextColors[0] : Color{1, 1, 1, 1};
    Color golden = TextColors.size() > 1 ? TextColors[1] : plain;
    if (popup.goldentext) popup.goldentext->SetActive(hand->cachedIsGold);
    if (popup.ItemValue) {
        popup.ItemValue->text =
            hand->cachedIsGold ? "[KEY]" : std::to_string(items->ItemValue[size_t(held)]) + "$";
        popup.ItemValue->color = hand->cachedIsGold ? golden : plain;
    }
    int rarity = items->RarityOf(held);
    if (popup.ItemRarity) {
        popup.ItemRarity->text = items->RarityName(rarity);
        popup.ItemRarity->color = items->RarityMain(rarity);
    }
    if (popup.Background) TintPanel(*popup.Background, items->RaritySecondary(rarity));
    // Set last, so a refresh that returned early leaves the old id and OnFrame tries again on the
    // next frame.
    CurrentItemOption = held;
}

} // namespace bramble
