#include "economy/SellProximityScript.h"
#include "economy/SellPopupScript.h"
#include "engine/physics/Collider.h"
#include "farming/ItemsHandler.h"
#include "player/FetchCorrectPlayer.h"
#include "player/PlayerHandler.h"

namespace bramble {

static_assert(PlayerHandler::kEmptyHand == 10000);

void SellProximityScript::OnTriggerEnter(Collider& other) {
    if (!IsLocalBody(other) || instantiatedPanel) return;
    // In a network game every body carries a handler; the one that walked in is the local one.
    if (FetchCorrectPlayer::IsMultiplayerGame(device()))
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
    if (p && p->EquippedItem != PlayerHandler::kEmptyHand) RefreshSellInfo();
}

bool SellProximityScript::ShowRule() const {
    PlayerHandler* p = Player();
    ItemsHandler* items = ItemsHandler::Instance();
    if (!p || !items || p->IsDriving || p->EquippedItem == PlayerHandler::kEmptyHand) return false;
    return items->IsItem(p->EquippedItem) && items->ItemValue[size_t(p->EquippedItem)] != 0;
}

void SellProximityScript::OnFrame() {
    if (!playerTransform || !instantiatedPanel) return;
    if (ShowRule()) {
        if (CurrentItemOption != Player()->EquippedItem) RefreshSellInfo();
        PlaceOverThing();
        return;
    }
    CurrentItemOption = PlayerHandler::kEmptyHand;
    HidePanelPosition();
}

void SellProximityScript::RefreshSellInfo() {
    PlayerHandler* p = Player();
    ItemsHandler* items = ItemsHandler::Instance();
    if (!p || !items || !sellpopup || !items->IsItem(p->EquippedItem)) return;
    int held = p->EquippedItem;
    SellPopupScript& popup = *sellpopup;
    Color plain = TextColors.size() > 0 ? TextColors[0] : Color{1, 1, 1, 1};
    Color golden = TextColors.size() > 1 ? TextColors[1] : plain;
    if (popup.goldentext) popup.goldentext->SetActive(p->cachedIsGold);
    if (popup.ItemValue) {
        popup.ItemValue->text =
            p->cachedIsGold ? "[KEY]" : std::to_string(items->ItemValue[size_t(held)]) + "$";
        popup.ItemValue->color = p->cachedIsGold ? golden : plain;
    }
    int rarity = items->RarityOf(held);
    if (popup.ItemRarity) {
        popup.ItemRarity->text = items->RarityName(rarity);
        popup.ItemRarity->color = items->RarityMain(rarity);
    }
    if (popup.Background) TintPanel(*popup.Background, items->RaritySecondary(rarity));
    CurrentItemOption = held;
}

} // namespace bramble
