#include "prompts/ItemPopupScript.h"
#include "engine/core/Device.h"
#include "player/PlayerHandler.h"

namespace bramble {

void ItemPopupScript::OnPhysicsTick() {
    // Someone else may have taken the item.
    if (!itemscript) device().Destroy(&gameObject());
}

void ItemPopupScript::TakeItem() {
    PlayerHandler* player = PlayerHandler::Instance();
    if (!player || !itemscript) return;
    if (player->EquippedItem != PlayerHandler::kEmptyHand) player->DropItem();
    itemscript->ClickItem();
    device().Destroy(&gameObject());
}

} // namespace bramble
