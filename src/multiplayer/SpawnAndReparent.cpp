/*
 * Spawns a scene-placed network object on the host and puts it back under the parent it had. Both
 * entry points start the same routine, which spreads its work over frames: wait, remember the
 * parent, spawn, wait again, reparent. Outside multiplayer it removes the NetworkObject component
 * and stops.
 */
#include "multiplayer/SpawnAndReparent.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "flow/CheckIfMultiplayer.h"

namespace bramble {

void SpawnAndReparent::OnFirstFrame() {
    StartRoutine(SetupDelay());
}

void SpawnAndReparent::SetupDelayServerRpc() {
    StartRoutine(SetupDelay());
}

Routine SpawnAndReparent::SetupDelay() {
    co_await NextFrame();
    NetworkObject* no = GetComponent<NetworkObject>();
    if (!CheckIfMultiplayer::GameIsMultiplayer(device())) {
        if (no) gameObject().RemoveComponent(no);
        co_return;
    }
    // Read before the spawn so that the last step can restore it; an object at the root stores
    // null and is not reparented.
    Transform* parent = transform().Parent();
    ParentObject = parent ? &parent->gameObject() : nullptr;
    NetworkManager* manager = no ? no->Manager() : nullptr;
    if (!manager) {
        auto* module = device().GetModule<NetModule>();
        manager = module ? module->Manager() : nullptr;
    }
    if (!no || !manager || !manager->IsHost()) co_return;
    if (!no->IsSpawned()) no->Spawn();
    co_await NextFrame();
    if (GameObject* p = ParentObject.Get()) transform().SetParent(&p->transform());
}

} // namespace bramble
