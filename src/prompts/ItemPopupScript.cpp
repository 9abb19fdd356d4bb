/*
 * Hands the item to the player on a click, and removes the panel once its item is gone.
 */
#include "prompts/ItemPopupScript.h"
#include "engine/core/Device.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"

namespace bramble {

void ItemPopupScript::OnPhysicsTick() {
    // Someone else may have taken the item.
    if (!itemscript) device().Destroy(&gameObject());
}

void ItemPopupScript::TakeItem() {
    PlayerHandler* player = PlayerHandler::Instance();
    PlayerHand* hand = player ? player->Hand() : nullptr;
    if (!hand || !itemscript) return;
    // The held item is dropped before ClickItem runs, so the hand is free for the new one.
    if (hand->EquippedItem != PlayerHand::kEmptyHand) hand->DropItem();
    itemscript->ClickItem();
    device().Destroy(&gameObject());
}

} // namespace bramble
