/*
 * Finds the local hand by asking the session for its player and searching that player's object;
 * nullptr also means the player carries no ItemHand.
 */
#include "farming/ItemHand.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "session/Session.h"

namespace bramble {

ItemHand* ItemHand::Local(Device& device) {
    Component* player = Session::Of(device).LocalPlayer();
    return player ? player->gameObject().GetComponent<ItemHand>() : nullptr;
}

} // namespace bramble
