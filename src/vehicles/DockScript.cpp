/*
 * While this device's player stands in the dock's trigger, the submarine has this dock's anchor as
 * its destination and the remote's screen offers the call. Leaving clears the destination, and
 * without one SubmarineHandler::MoveSubmarine does nothing. Covers answers the same question by
 * position alone, for the host to check a visitor's request.
 */
#include "vehicles/DockScript.h"
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "player/PlayerHandler.h"
#include "vehicles/SubmarineHandler.h"
#include "vehicles/SubmarineRemoteScreen.h"
#include <cmath>

namespace bramble {

bool DockScript::IsLocalPlayer(Collider& other) {
    GameObject& o = other.gameObject();
    if (!o.CompareTag("Player") || !o.GetComponent<CharacterController>()) return false;
    PlayerHandler* local = PlayerHandler::Instance();
    return local && &local->gameObject() == &o;
}

bool DockScript::Covers(const GameObject& object) const {
    constexpr float kSlack = 1.0f;
    for (BoxCollider* box : gameObject().GetComponents<BoxCollider>()) {
        if (!box->IsTrigger()) continue;
        // Measured in the dock's own space, so a turned dock needs no special case. A box 4 wide
        // accepts x from -3 to 3 around its centre: half of 4, plus the slack.
        Vector3 local = transform().InverseTransformPoint(object.transform().Position()) - box->Center();
        Vector3 half = box->Size() * 0.5f;
        if (std::abs(local.x) <= half.x + kSlack && std::abs(local.y) <= half.y + kSlack &&
            std::abs(local.z) <= half.z + kSlack)
            return true;
    }
    return false;
}

void DockScript::ShowSignal(bool found) {
    PlayerHandler* local = PlayerHandler::Instance();
    auto* screen = local ? local->GetComponent<SubmarineRemoteScreen>() : nullptr;
    if (!screen) return;
    if (screen->UseRemoteButton) screen->UseRemoteButton->SetActive(found);
    if (screen->SubmarineRemotePanel) screen->SubmarineRemotePanel->text = found ? kSignalFound : kNoSignal;
}

void DockScript::OnTriggerEnter(Collider& other) {
    if (!IsLocalPlayer(other)) return;
    PlayerNear = true;
    if (submarine) submarine->DestinationDock = SubmarineAnchor;
    ShowSignal(true);
}

// This also runs when a trip switches the player's controller off, which is why a trip carries its
// own destination.
void DockScript::OnTriggerExit(Collider& other) {
    if (!IsLocalPlayer(other)) return;
    PlayerNear = false;
    if (submarine) submarine->DestinationDock = {};
    ShowSignal(false);
}

} // namespace bramble
