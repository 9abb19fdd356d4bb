#include "vehicles/SubmarineHandler.h"
#include "engine/core/Device.h"
#include "player/PlayerHandler.h"
#include "vehicles/SubmarinePhysics.h"

namespace bramble {

void SubmarineHandler::OnCreate() {
    device().SetInstance<bramble::SubmarineActions>(this);
}

void SubmarineHandler::OnDestroy() {
    device().ClearInstance<bramble::SubmarineActions>(this);
}

void SubmarineHandler::OnFirstFrame() {
    PlayerController();
    if (!CurrentDock && transform().Parent()) CurrentDock = &transform().Parent()->gameObject();
    SetExtraCollider(false);
}

CharacterController* SubmarineHandler::PlayerController() {
    if (!plrcntrl)
        if (PlayerHandler* player = PlayerHandler::Instance()) plrcntrl = player->characterController;
    return plrcntrl.Get();
}

void SubmarineHandler::SetExtraCollider(bool active) {
    if (ExtraCollider) ExtraCollider->SetActive(active);
}

void SubmarineHandler::MoveSubmarine() {
    // Off every dock there is no signal, and so nowhere to come to.
    if (SubmarineBusy || !DestinationDock) return;
    SubmarineBusy = true;
    StartRoutine(SubmarineActions());
}

void SubmarineHandler::SubmarineAct() {
    if (SubmarineAnimator) {
        SubmarineAnimator->SetBool("PlayerOn", subphysics && subphysics->isPlayerInArea);
        SubmarineAnimator->SetTrigger("Activate");
    }
    IsAscended = !IsAscended;
}

Routine SubmarineHandler::SubmarineActions() {
    SubmarineBusy = true;
    SetExtraCollider(true);
    bool playerAboard = subphysics && subphysics->isPlayerInArea;
    bool atDestination = CurrentDock.Get() == DestinationDock.Get();
    if (atDestination && playerAboard && IsAscended) {
        SubmarineAct(); // dive with the player
        co_await Wait(2);
        SetExtraCollider(false);
        co_await Wait(1);
    } else if (atDestination && playerAboard) {
        SetExtraCollider(false);
        DestinationDock = HomeDock;
        StartRoutine(RedirectSubmarine());
        SubmarineAct(); // surface at home
        co_await Wait(3);
    } else if (IsAscended) {
        SubmarineAct(); // dive
        if (CurrentDock.Get() != DestinationDock.Get()) {
            co_await Wait(2);
            SetExtraCollider(false);
            co_await Wait(2);
            // Switching the player's controller off during the jump ends its dock contact, which
            // clears the destination: where the submarine goes is taken first.
            Ref<GameObject> destination = DestinationDock;
            StartRoutine(RedirectSubmarine());
            SubmarineAct(); // surface at the new dock
            CurrentDock = destination;
            co_await Wait(3);
        } else {
            IsAscended = false;
            co_await Wait(2);
            SetExtraCollider(false);
            co_await Wait(1);
        }
    } else {
        Ref<GameObject> destination = DestinationDock;
        if (CurrentDock.Get() != DestinationDock.Get()) StartRoutine(RedirectSubmarine());
        SubmarineAct(); // surface
        CurrentDock = destination;
        co_await Wait(2);
        SetExtraCollider(false);
        co_await Wait(1);
    }
    SubmarineBusy = false;
}

Routine SubmarineHandler::RedirectSubmarine() {
    // A call from off every dock has nowhere to go.
    if (!DestinationDock) co_return;
    transform().SetParent(&DestinationDock->transform(), false);
    Ref<CharacterController> controller = PlayerController();
    if (controller) controller->SetEnabled(false);
    transform().SetLocalRotation(Quaternion::Euler(0, -90, 0));
    transform().SetLocalPosition({});
    co_await Wait(kRedirectSeconds);
    if (controller) controller->SetEnabled(true);
}

} // namespace bramble
