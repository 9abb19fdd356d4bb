#include "vehicles/DockScript.h"
#include "engine/core/Device.h"
#include "engine/physics/CharacterController.h"
#include "player/PlayerHandler.h"
#include "vehicles/SubmarineHandler.h"
#include "vehicles/SubmarineRemoteScreen.h"

namespace bramble {

bool DockScript::IsLocalPlayer(Collider& other) {
    GameObject& o = other.gameObject();
    if (!o.CompareTag("Player") || !o.GetComponent<CharacterController>()) return false;
    PlayerHandler* local = PlayerHandler::Instance();
    return local && &local->gameObject() == &o;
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

void DockScript::OnTriggerExit(Collider& other) {
    if (!IsLocalPlayer(other)) return;
    PlayerNear = false;
    if (submarine) submarine->DestinationDock = {};
    ShowSignal(false);
}

} // namespace bramble
