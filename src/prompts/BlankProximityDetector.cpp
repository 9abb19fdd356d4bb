/*
 * Decides when a general prompt may show and hands its target to the panel. ShowRule joins the
 * driving check, the key door's state and HandFits, while UpdatePanelPosition looks at the hand
 * again and either drops the panel or places it. FillPanel copies the reference that matches
 * Function into the panel's BlankPopupScript, which acts on it when clicked.
 */
#include "prompts/BlankProximityDetector.h"
#include "farming/ItemsHandler.h"
#include "player/PlayerHandler.h"
#include "prompts/BlankPopupScript.h"
#include "prompts/PromptTargets.h"
#include "session/Session.h"

namespace bramble {

bool BlankProximityDetector::HandFits() const {
    PlayerHandler* p = Player();
    if (!p) return false;
    int held = HeldItem();
    if (Function == BlankPopupScript::kKeyDoor) return held == ItemsHandler::kKey;
    // Holding the offering is not enough: the session must own the world as well.
    if (Function == BlankPopupScript::kMeteorAltar)
        return held == ItemsHandler::kMeteorOffering && Session::Of(device()).OwnsTheWorld();
    return held == PlayerHandler::kEmptyHand;
}

bool BlankProximityDetector::ShowRule() const {
    PlayerHandler* p = Player();
    if (Function == BlankPopupScript::kKeyDoor)
        if (auto* door = TargetOf<KeyDoorTarget>(attacheddkeydoor); door && door->IsOpen()) return false;
    return p && !p->IsDriving && HandFits();
}

void BlankProximityDetector::UpdatePanelPosition() {
    int held = HeldItem();
    // A held key keeps the panel of a key door (3) but drops that of a crate (2). An empty hand
    // passes here for every Function; the stricter test is in HandFits.
    bool allowedHeld = (Function == BlankPopupScript::kKeyDoor && held == ItemsHandler::kKey) ||
                       (Function == BlankPopupScript::kMeteorAltar && held == ItemsHandler::kMeteorOffering);
    if (held != PlayerHandler::kEmptyHand && !allowedHeld) {
        DropPanelAtOnce();
        return;
    }
    PlaceOverThing();
}

void BlankProximityDetector::FillPanel(GameObject& panel) {
    auto* popup = panel.GetComponent<BlankPopupScript>();
    if (!popup || !IsNotZones) return;
    if (Function == BlankPopupScript::kKeyDoor) {
        popup->AssociatedProximityScript = &gameObject();
        popup->AssociatedKeyDoor = attacheddkeydoor;
    } else if (Function == BlankPopupScript::kCrate) {
        popup->AssociatedCrate = attachedcrate;
    } else if (Function == BlankPopupScript::kGarageDoor) {
        popup->AssociatedGarageDoor = attachedgaragedoor;
    } else if (Function == BlankPopupScript::kMeteorAltar) {
        popup->AssociatedAltar = attachedaltar;
    }
}

} // namespace bramble
