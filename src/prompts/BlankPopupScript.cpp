/*
 * Carries out the action behind a prompt panel's button. A zones panel opens the player's zones
 * menu and returns; otherwise Function picks the target to act on. The crate, key door and altar
 * cases break out of the switch to reach the closing animation at the end, while a garage door or
 * an unknown Function returns early and leaves the panel as it is.
 */
#include "prompts/BlankPopupScript.h"
#include "engine/core/Device.h"
#include "player/MenuScreen.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "presentation/EffectsHandler.h"
#include "prompts/PromptTargets.h"
#include "session/Session.h"

namespace bramble {

void BlankPopupScript::ClickBlankpopup() {
    PlayerHandler* player = PlayerHandler::Instance();
    if (player && player->soundhandler) player->soundhandler->InterractSfx();
    if (!IsNotZones) {
        MenuScreen* menus = player ? player->GetComponent<MenuScreen>() : nullptr;
        if (menus && menus->ZonesMenu) menus->ZonesMenu->SetActive(true);
        return;
    }
    switch (Function) {
    case kGarageDoor:
        if (auto* door = TargetOf<GarageDoorTarget>(AssociatedGarageDoor)) {
            if (Session::Of(device()).IsMultiplayer())
                door->InterractWithGarageDoorNetworked();
            else
                door->InterractWithGarageDoor();
        }
        return;
    case kCrate:
        if (AssociatedCrate) AssociatedCrate->OpenCrate();
        break;
    case kKeyDoor: {
        // A door someone else opened meanwhile keeps the key in the hand.
        auto* door = TargetOf<KeyDoorTarget>(AssociatedKeyDoor);
        // A door that is gone or already open still removes the prompt's object, and the break
        // lets the panel close too.
        if (!door || door->IsOpen()) {
            if (AssociatedProximityScript) device().Destroy(AssociatedProximityScript.Get());
            break;
        }
        if (PlayerHand* hand = player ? player->Hand() : nullptr) hand->DeleteItem();
        door->Open();
        if (AssociatedProximityScript) device().Destroy(AssociatedProximityScript.Get());
        break;
    }
    case kMeteorAltar:
        if (PlayerHand* hand = player ? player->Hand() : nullptr) hand->DeleteItem();
        if (auto* altar = TargetOf<MeteorAltarTarget>(AssociatedAltar)) altar->StartMeterEvent();
        break;
    default:
        return;
    }
    Ref<GameObject> self = &gameObject();
    // The callback holds a Ref instead of a plain pointer, so a panel destroyed before the
    // animation ends is not destroyed again.
    EffectsHandler::ScaleDownAndDisappear(&gameObject(), [self] {
        if (self) self->device().Destroy(self.Get());
    });
}

} // namespace bramble
