#include "prompts/ItemSlotPopupScript.h"
#include "engine/core/Device.h"
#include "player/FetchCorrectPlayer.h"
#include "player/PlayerHandler.h"
#include "prompts/PromptTargets.h"

namespace bramble {

void ItemSlotPopupScript::StoreItem() {
    PlayerHandler* player = PlayerHandler::Instance();
    auto* slot = TargetOf<ItemSlotTarget>(AssociatedItemSlot);
    if (!player || !slot || player->EquippedItem == PlayerHandler::kEmptyHand) return;
    if (player->soundhandler) player->soundhandler->InterractSfx();
    int item = player->EquippedItem;
    if (FetchCorrectPlayer::IsMultiplayerGame(device()))
        slot->StoreItemNetworked(item, player->cachedIsGold, player->cachedStructureID, player->cachedSeedID,
                                 player->CachedPaintName());
    else
        slot->StoreItemSinglePlayer(item, player->cachedIsGold, player->cachedStructureID,
                                    player->cachedSeedID, player->CachedPaintName());
    player->DeleteItem();
}

} // namespace bramble
