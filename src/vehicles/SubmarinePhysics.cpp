/*
 * Objects entering the submarine's trigger are parented to it and, if they are cargo, listed for
 * tracking; leaving undoes both. Spawned network objects are parented by request to the host,
 * which checks the object's position or parent on its own copy before acting. Each physics tick
 * asks again for a local player still without a parent and carries the listed character
 * controllers along by the distance the submarine moved. The flag for a player aboard decides
 * whether loose cargo is frozen, and SubmarineHandler reads it when a trip starts.
 */
#include "vehicles/SubmarinePhysics.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "player/PlayerHandler.h"
#include <algorithm>

namespace bramble {

void SubmarinePhysics::OnFirstFrame() {
    // Without this the first tick would take the submarine's whole distance from the stored
    // position as one move.
    lastBoatPosition = transform().Position();
}

// The first trigger box is the carrier volume; solid boxes are hull and do not count. Null when
// there is none, which InCarrierVolume treats as nobody aboard.
BoxCollider* SubmarinePhysics::Volume() const {
    for (BoxCollider* box : gameObject().GetComponents<BoxCollider>())
        if (box->IsTrigger()) return box;
    return nullptr;
}

bool SubmarinePhysics::InCarrierVolume(const GameObject& object) const {
    BoxCollider* box = Volume();
    if (!box || !box->IsActiveAndEnabled()) return false;
    // By where the object stands: another device's player has no live collider on this one.
    constexpr float kMargin = 0.5f;
    // Compared in the submarine's own space, so its heading does not matter. A box 6 long reaches
    // 3 from its centre, and 3.5 with the margin.
    Vector3 local = transform().InverseTransformPoint(object.transform().Position()) - box->Center();
    Vector3 half = box->Size() * 0.5f;
    return std::abs(local.x) <= half.x + kMargin && std::abs(local.y) <= half.y + kMargin &&
           std::abs(local.z) <= half.z + kMargin;
}

// A spawned object is only requested here, so its parent may still be unchanged when this returns.
// Outside a network game, or for an object that is not spawned, the parent is set at once.
void SubmarinePhysics::Parent(GameObject& object) {
    auto* identity = object.GetComponent<NetworkObject>();
    if (InNetworkGame() && identity && identity->IsSpawned()) {
        setParentTransformServerRpc(identity->NetworkObjectId());
        return;
    }
    object.transform().SetParent(&transform(), true);
}

void SubmarinePhysics::Unparent(GameObject& object) {
    auto* identity = object.GetComponent<NetworkObject>();
    if (InNetworkGame() && identity && identity->IsSpawned()) {
        setParentNullServerRpc(identity->NetworkObjectId());
        return;
    }
    object.transform().SetParent(nullptr, true);
}

void SubmarinePhysics::OnTriggerEnter(Collider& other) {
    GameObject& object = other.gameObject();
    if (object.CompareTag("Saveable")) {
        Rigidbody* body = other.AttachedRigidbody();
        if (!body) return;
        auto* controller = object.GetComponent<CharacterController>();
        // A body may enter more than once, for instance with several colliders. A second entry
        // would make its controller move by the same delta twice in one tick.
        bool known = std::any_of(trackedObjectsOnBoat.begin(), trackedObjectsOnBoat.end(),
                                 [&](const TrackedObject& t) { return t.rigidbody.Get() == body; });
        if (!known) trackedObjectsOnBoat.push_back({body, controller, {}});
        Parent(object);
    } else if (object.CompareTag("Player") && object.GetComponent<CharacterController>()) {
        // A player who already hangs under something keeps that parent but still counts as aboard.
        if (!object.transform().Parent()) Parent(object);
        isPlayerInArea = true;
    }
    UpdateFreezing();
}

void SubmarinePhysics::OnTriggerExit(Collider& other) {
    GameObject& object = other.gameObject();
    if (object.CompareTag("Saveable")) {
        Rigidbody* body = other.AttachedRigidbody();
        auto* controller = object.GetComponent<CharacterController>();
        // An entry with a controller is matched by that controller. One without is matched by its
        // body, and entries that do have a controller are passed over.
        std::erase_if(trackedObjectsOnBoat, [&](const TrackedObject& t) {
            return controller ? t.characterController.Get() == controller
                              : !t.characterController && t.rigidbody.Get() == body;
        });
        if (body) Unparent(object);
    } else if (object.CompareTag("Player")) {
        isPlayerInArea = false;
        // A player parented elsewhere in the meantime is not pulled loose by leaving the volume.
        if (object.transform().Parent() == &transform()) Unparent(object);
    }
    // Runs after the list and the flag are up to date, since it reads both.
    UpdateFreezing();
}

// Entries with a character controller are skipped, because OnPhysicsTick moves those itself.
void SubmarinePhysics::UpdateFreezing() {
    // Loose cargo lies still while nobody is aboard and moves freely once a player is.
    for (auto& tracked : trackedObjectsOnBoat)
        if (tracked.rigidbody && !tracked.characterController) tracked.rigidbody->SetIsKinematic(!isPlayerInArea);
}

void SubmarinePhysics::OnPhysicsTick() {
    Vector3 position = transform().Position();
    // A request the host turned down because its copy of the player had not arrived aboard yet
    // is asked again, once a check interval.
    float now = float(device().GetTime().time);
    // The next check is set before asking, so an unanswered request is repeated at the interval
    // and not on every tick. With an interval of 1, a request at 10.0 is followed by the next from
    // 11.0 on.
    if (InNetworkGame() && now >= nextCheckTime) {
        nextCheckTime = now + checkInterval;
        PlayerHandler* local = PlayerHandler::Instance();
        // Once the host's parenting arrives the player has a parent, and the asking stops.
        if (local && !local->transform().Parent() && InCarrierVolume(local->gameObject())) Parent(local->gameObject());
    }
    Vector3 delta = position - lastBoatPosition;
    if (delta.Magnitude() > teleportThreshold)
        for (auto& tracked : trackedObjectsOnBoat)
            if (tracked.characterController)
                tracked.characterController->transform().SetPosition(position + tracked.relativePosition);
    for (auto& tracked : trackedObjectsOnBoat)
        if (tracked.characterController) {
            tracked.characterController->Move(delta);
            // Taken after the move, so it includes any walking done aboard: a controller at (3, 1,
            // 0) with the submarine at (1, 0, 0) stores (2, 1, 0).
            tracked.relativePosition = tracked.characterController->transform().Position() - position;
        }
    // Stored last, because the delta above needs the position of the previous tick.
    lastBoatPosition = position;
}

void SubmarinePhysics::SetParentTransformServerRpc(uint64_t networkObjectId, ServerRpcParams params) {
    NetworkManager* manager = GetNetworkManager();
    NetworkObject* target = manager ? manager->FindSpawnedObject(networkObjectId) : nullptr;
    NetworkObject* self = GetNetworkObject();
    // An id that is not spawned on the host is dropped without a log entry, and the submarine
    // cannot become its own parent.
    if (!target || !self || target == self) return;
    // Only what is aboard on the host right now: a named player or structure elsewhere stays put.
    if (!InCarrierVolume(target->gameObject())) {
        device().GetLog().Warning(Str("[HOST] SetParentTransformServerRpc from client ", params.SenderClientId,
                                      " refused: object ", networkObjectId, " is not aboard the submarine"));
        return;
    }
    target->TrySetParent(self, true);
}

// Unlike boarding, this does not test the position: an object that has left the volume is by then
// outside it, so the parent is what shows that it was riding.
void SubmarinePhysics::SetParentNullServerRpc(uint64_t networkObjectId, ServerRpcParams params) {
    NetworkManager* manager = GetNetworkManager();
    NetworkObject* target = manager ? manager->FindSpawnedObject(networkObjectId) : nullptr;
    if (!target) return;
    // Only what hangs under the submarine is let go: a driver stays in their seat.
    if (target->transform().Parent() != &transform()) {
        device().GetLog().Warning(Str("[HOST] SetParentNullServerRpc from client ", params.SenderClientId,
                                      " refused: object ", networkObjectId, " does not ride the submarine"));
        return;
    }
    target->TrySetParent(nullptr, true);
}

} // namespace bramble
