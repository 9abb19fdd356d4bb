#include "prompts/ItemSlotPopupScript.h"
#include "engine/core/Device.h"
#include "farming/ItemSlotTarget.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "prompts/PromptTargets.h"
#include "session/Session.h"

namespace bramble {

void ItemSlotPopupScript::StoreItem() {
    PlayerHandler* player = PlayerHandler::Instance();
    PlayerHand* hand = player ? player->Hand() : nullptr;
    auto* slot = TargetOf<ItemSlotTarget>(AssociatedItemSlot);
    if (!hand || !slot || hand->EquippedItem == PlayerHand::kEmptyHand) return;
    if (player->soundhandler) player->soundhandler->InterractSfx();
    if (Session::Of(device()).IsMultiplayer()) {
        // The host empties the hand once the slot took the item; a refused item stays in it.
        slot->StoreItemNetworked(hand->HeldItem());
        return;
    }
    slot->StoreItemSinglePlayer(hand->HeldItem());
    hand->DeleteItem();
}

} // namespace bramble
