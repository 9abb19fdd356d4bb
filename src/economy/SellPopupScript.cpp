/*
 * Turns the local player's held item into money, tells the scene's sale observers, summons a key
 * for a golden item and empties the hand. The item's id, gold flag and rarity are read before
 * anything changes, so every later step works from the same values.
 */
#include "economy/SellPopupScript.h"
#include "economy/SaleObserver.h"
#include "engine/core/Device.h"
#include "farming/ItemsHandler.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "presentation/GameSfxManager.h"
#include <vector>

namespace bramble {

void SellPopupScript::SellItem() {
    PlayerHandler* player = PlayerHandler::Instance();
    ItemsHandler* items = ItemsHandler::Instance();
    PlayerHand* hand = player ? player->Hand() : nullptr;
    if (!hand || !items) return;
    int held = hand->EquippedItem;
    // The panel is parked while nothing sellable is held; a press that still arrives is ignored.
    if (held == PlayerHandler::kEmptyHand || !items->IsItem(held) || items->ItemValue[size_t(held)] == 0)
        return;
    bool gold = hand->cachedIsGold;
    int rarity = items->RarityOf(held);
    if (player->soundhandler) player->soundhandler->InterractSfx();
    player->EarnMoney(items->ItemValue[size_t(held)]);
    // Collected once, so both stages go over the same list; an observer is told in the round that
    // its Stage names.
    std::vector<SaleObserver*> observers;
    for (Component* c : device().FindObjectsOfType<Component>())
        if (auto* observer = dynamic_cast<SaleObserver*>(c)) observers.push_back(observer);
    auto tell = [&](SaleStage stage) {
        for (SaleObserver* observer : observers)
            if (observer->Stage() == stage) observer->ItemSold(held, rarity);
    };
    tell(SaleStage::BeforeKey);
    if (gold) hand->SummonKey();
    tell(SaleStage::AfterKey);
    // The hand is emptied last, after the payment, both observer rounds and the key.
    hand->DeleteItem();
}

} // namespace bramble
