#include "vehicles/SubmarineHandler.h"
#include "engine/core/Device.h"
#include "farming/CallSender.h"
#include "player/PlayerHandler.h"
#include "vehicles/DockScript.h"
#include "vehicles/SubmarinePhysics.h"
#include <algorithm>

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

std::vector<DockScript*> SubmarineHandler::Docks() const {
    std::vector<DockScript*> docks;
    for (DockScript* dock : device().FindObjectsOfType<DockScript>())
        if (dock->submarine.Get() == this && dock->SubmarineAnchor) docks.push_back(dock);
    std::sort(docks.begin(), docks.end(),
              [](DockScript* a, DockScript* b) { return a->gameObject().Name() < b->gameObject().Name(); });
    return docks;
}

int SubmarineHandler::DockIndexOf(const GameObject* anchor) const {
    std::vector<DockScript*> docks = Docks();
    for (size_t i = 0; i < docks.size(); ++i)
        if (docks[i]->SubmarineAnchor.Get() == anchor) return int(i);
    return -1;
}

void SubmarineHandler::MoveSubmarine() {
    // Off every dock there is no signal, and so nowhere to come to.
    if (SubmarineBusy || !DestinationDock) return;
    bool aboard = subphysics && subphysics->isPlayerInArea;
    if (!InNetworkGame() || !IsSpawned()) {
        SubmarineBusy = true;
        StartRoutine(SubmarineActions(DestinationDock, aboard));
        return;
    }
    int dock = DockIndexOf(DestinationDock.Get());
    if (dock < 0) return;
    if (IsHost())
        runSubmarineClientRpc(dock, aboard);
    else
        requestSubmarineServerRpc(dock);
}

void SubmarineHandler::RequestSubmarineServerRpc(int32_t dock, ServerRpcParams params) {
    if (SubmarineBusy) return; // as a second press during a trip
    CallSender sender(*this, params.SenderClientId);
    std::vector<DockScript*> docks = Docks();
    if (dock < 0 || size_t(dock) >= docks.size()) {
        sender.Refuse("RequestSubmarineServerRpc", "no such dock");
        return;
    }
    GameObject* body = sender.Body();
    // The remote has a signal only on a dock: the one named must be where the sender stands.
    if (!body || !docks[size_t(dock)]->Covers(*body)) {
        sender.Refuse("RequestSubmarineServerRpc", "the sender does not stand on that dock");
        return;
    }
    bool aboard = subphysics && subphysics->InCarrierVolume(*body);
    runSubmarineClientRpc(dock, aboard);
}

void SubmarineHandler::RunSubmarineClientRpc(int32_t dock, bool playerAboard) {
    std::vector<DockScript*> docks = Docks();
    if (dock < 0 || size_t(dock) >= docks.size()) {
        device().GetLog().Warning(Str("submarine: a trip to dock ", dock, " refused: no such dock"));
        return;
    }
    if (SubmarineBusy) {
        device().GetLog().Warning("submarine: a trip refused: the last one is still running here");
        return;
    }
    SubmarineBusy = true;
    StartRoutine(SubmarineActions(docks[size_t(dock)]->SubmarineAnchor, playerAboard));
}

void SubmarineHandler::SubmarineAct() {
    if (SubmarineAnimator) {
        SubmarineAnimator->SetBool("PlayerOn", subphysics && subphysics->isPlayerInArea);
        SubmarineAnimator->SetTrigger("Activate");
    }
    IsAscended = !IsAscended;
}

// Where the submarine goes is the caller's dock, taken when the trip starts: switching the
// player's controller off during the jump ends its dock contact, which clears DestinationDock.
Routine SubmarineHandler::SubmarineActions(Ref<GameObject> destination, bool playerAboard) {
    SubmarineBusy = true;
    SetExtraCollider(true);
    bool atDestination = CurrentDock.Get() == destination.Get();
    if (atDestination && playerAboard && IsAscended) {
        SubmarineAct(); // dive with the player
        co_await Wait(2);
        SetExtraCollider(false);
        co_await Wait(1);
    } else if (atDestination && playerAboard) {
        SetExtraCollider(false);
        if (DestinationDock.Get() == destination.Get()) DestinationDock = HomeDock;
        StartRoutine(RedirectSubmarine(HomeDock));
        SubmarineAct(); // surface at home
        co_await Wait(3);
    } else if (IsAscended) {
        SubmarineAct(); // dive
        if (CurrentDock.Get() != destination.Get()) {
            co_await Wait(2);
            SetExtraCollider(false);
            co_await Wait(2);
            StartRoutine(RedirectSubmarine(destination));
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
        if (CurrentDock.Get() != destination.Get()) StartRoutine(RedirectSubmarine(destination));
        SubmarineAct(); // surface
        CurrentDock = destination;
        co_await Wait(2);
        SetExtraCollider(false);
        co_await Wait(1);
    }
    SubmarineBusy = false;
}

Routine SubmarineHandler::RedirectSubmarine(Ref<GameObject> destination) {
    if (!destination) co_return;
    // It arrives as deep as it dived, so the surfacing that follows raises it from there rather
    // than the jump putting it up at once.
    Vector3 depth = transform().LocalPosition();
    transform().SetParent(&destination->transform(), false);
    Ref<CharacterController> controller = PlayerController();
    if (controller) controller->SetEnabled(false);
    transform().SetLocalRotation(Quaternion::Euler(0, -90, 0));
    transform().SetLocalPosition({0, depth.y, 0});
    co_await Wait(kRedirectSeconds);
    if (controller) controller->SetEnabled(true);
}

} // namespace bramble
