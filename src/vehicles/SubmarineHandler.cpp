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
    if (catchUp_) {
        // Joined during the host's last trip: that one is over on the host, so it is over here.
        StopRoutine(catchUp_);
        CatchUpDone();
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
    const int here = DockIndexOf(CurrentDock.Get()), there = DockIndexOf(destination.Get());
    if (atDestination && playerAboard && IsAscended) {
        Aim({here, false, Pose::DivedAboard}, 3);
        SubmarineAct(); // dive with the player
        co_await Wait(2);
        SetExtraCollider(false);
        co_await Wait(1);
    } else if (atDestination && playerAboard) {
        Aim({DockIndexOf(HomeDock.Get()), true, Pose::Surfaced}, 3);
        SetExtraCollider(false);
        if (DestinationDock.Get() == destination.Get()) DestinationDock = HomeDock;
        StartRoutine(RedirectSubmarine(HomeDock));
        SubmarineAct(); // surface at home
        // It is at home now: a call from the dock it left must bring it back there.
        CurrentDock = HomeDock;
        co_await Wait(3);
    } else if (IsAscended) {
        bool moving = CurrentDock.Get() != destination.Get();
        if (moving)
            Aim({there, true, Pose::Surfaced}, 7);
        else
            Aim({here, false, Pose::Dived}, 3);
        SubmarineAct(); // dive
        if (moving) {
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
        Aim({there, true, Pose::Surfaced}, 3);
        if (CurrentDock.Get() != destination.Get()) StartRoutine(RedirectSubmarine(destination));
        SubmarineAct(); // surface
        CurrentDock = destination;
        co_await Wait(2);
        SetExtraCollider(false);
        co_await Wait(1);
    }
    SubmarineBusy = false;
}

namespace {
constexpr const char* kPoseNames[] = {"Surfaced", "Dived", "DivedAboard"};
}

SubmarineHandler::Berth SubmarineHandler::Here() const {
    Berth b;
    b.dock = DockIndexOf(CurrentDock.Get());
    b.ascended = IsAscended;
    if (SubmarineAnimator)
        for (uint8_t i = 0; i < 3; ++i)
            if (SubmarineAnimator->CurrentState() == kPoseNames[i]) b.pose = Pose(i);
    return b;
}

void SubmarineHandler::Aim(Berth end, float seconds) {
    tripEnd_ = end;
    tripEndsAt_ = device().GetTime().time + seconds;
}

void SubmarineHandler::WriteSpawnState(WireWriter& w) const {
    bool underWay = SubmarineBusy && !catchUp_;
    Berth b = underWay ? tripEnd_ : Here();
    w.VarI(b.dock);
    w.Bool(b.ascended);
    w.U8(uint8_t(b.pose));
    w.F32(underWay ? float(std::max(0.0, tripEndsAt_ - device().GetTime().time)) : 0.0f);
}

bool SubmarineHandler::ReadSpawnState(WireReader& r, bool apply) {
    int64_t dock = 0;
    Berth b;
    uint8_t pose = 0;
    float left = 0;
    if (!r.VarI(dock) || !r.Bool(b.ascended) || !r.U8(pose) || pose > uint8_t(Pose::DivedAboard) || dock < -1 ||
        dock > 1024 || !r.F32(left) || !(left >= 0 && left <= 60))
        return false;
    b.dock = int(dock);
    b.pose = Pose(pose);
    // Hung under its dock before the spawn takes the host's pose there (relative to that dock);
    // the animator's pose is taken again once the copy is spawned.
    if (apply) {
        Settle(b);
        joined_ = b;
        tripEnd_ = b;
        joinedTripLeft_ = left;
    }
    return true;
}

void SubmarineHandler::OnNetworkSpawn() {
    if (IsHost() || !joined_) return;
    Settle(*joined_);
    joined_.reset();
    // The host's trip runs on there: its last moves (the jump's pose) still reach this copy, so it
    // stays busy as long and is put where the trip ends once it is over.
    if (joinedTripLeft_ > 0) {
        SubmarineBusy = true;
        catchUp_ = StartRoutine(CatchUp(joinedTripLeft_));
    }
}

Routine SubmarineHandler::CatchUp(float seconds) {
    co_await Wait(seconds);
    CatchUpDone();
}

void SubmarineHandler::CatchUpDone() {
    catchUp_ = {};
    Settle(tripEnd_);
    SubmarineBusy = false;
}

void SubmarineHandler::Settle(const Berth& berth) {
    std::vector<DockScript*> docks = Docks();
    if (berth.dock >= int(docks.size())) {
        device().GetLog().Warning(Str("submarine: the host's dock ", berth.dock, " is not on this island"));
        return;
    }
    IsAscended = berth.ascended;
    if (berth.dock >= 0) {
        CurrentDock = docks[size_t(berth.dock)]->SubmarineAnchor;
        transform().SetParent(&CurrentDock->transform(), false);
        transform().SetLocalRotation(Quaternion::Euler(0, -90, 0));
    }
    if (SubmarineAnimator) {
        SubmarineAnimator->SetBool("PlayerOn", berth.pose == Pose::DivedAboard);
        SubmarineAnimator->Play(kPoseNames[size_t(berth.pose)]);
    }
    transform().SetLocalPosition({0, transform().LocalPosition().y, 0});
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
