/*
 * Requests on a scene object's network identity are checked here and then handed to the network
 * manager, which does the actual work. An object counts as spawned exactly while manager_ is set,
 * so a spawn must find its manager through the device, whereas later calls use the stored one.
 * Refused requests are logged and change nothing. The file also gathers the networked components
 * under the object and numbers them.
 */
#include "engine/net/NetworkObject.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkedComponent.h"

namespace bramble {

namespace {
NetworkManager* HostManager(Component& c, const char* what) {
    NetModule* module = c.device().GetModule<NetModule>();
    NetworkManager* m = module ? module->Manager() : nullptr;
    if (!m || !m->IsListening()) {
        c.device().GetLog().Warning(
            Str(what, " of ", c.gameObject().Name(), " ignored: no network game is running"));
        return nullptr;
    }
    if (!m->IsHost()) {
        m->LogWarning(Str(what, " of ", c.gameObject().Name(), " ignored: only the host may do that"));
        return nullptr;
    }
    return m;
}
} // namespace

bool NetworkObject::IsOwner() const {
    return manager_ && owner_ == manager_->LocalClientId();
}

const std::string& NetworkObject::TemplateName() const {
    return gameObject().TemplateName();
}

void NetworkObject::Spawn(bool destroyWithScene) {
    SpawnWithOwnership(0, destroyWithScene);
}

void NetworkObject::SpawnWithOwnership(uint64_t clientId, bool destroyWithScene) {
    if (auto* m = HostManager(*this, "spawn")) m->SpawnObject(*this, clientId, false, destroyWithScene);
}

void NetworkObject::SpawnAsPlayerObject(uint64_t clientId, bool destroyWithScene) {
    if (auto* m = HostManager(*this, "spawn")) m->SpawnObject(*this, clientId, true, destroyWithScene);
}

void NetworkObject::Despawn(bool destroy) {
    if (!IsSpawned()) {
        device().GetLog().Warning(Str("despawn of ", gameObject().Name(), " ignored: it is not spawned"));
        return;
    }
    if (!manager_->IsHost()) {
        manager_->LogWarning(Str("despawn of ", gameObject().Name(), " ignored: only the host may do that"));
        return;
    }
    manager_->DespawnObject(*this, destroy);
}

void NetworkObject::ChangeOwnership(uint64_t clientId) {
    // The spawned test must come first, because manager_ is null on an unspawned object.
    if (!IsSpawned() || !manager_->IsHost()) {
        device().GetLog().Warning(
            Str("ownership change of ", gameObject().Name(), " ignored: host only, when spawned"));
        return;
    }
    manager_->ChangeOwnership(*this, clientId);
}

void NetworkObject::RemoveOwnership() {
    // Owner 0 is the value IsOwnedByServer tests for.
    ChangeOwnership(0);
}

bool NetworkObject::TrySetParent(NetworkObject* parent, bool worldPositionStays) {
    if (!IsSpawned() || !manager_->IsHost()) {
        device().GetLog().Warning(
            Str("reparenting of ", gameObject().Name(), " refused: host only, when spawned"));
        return false;
    }
    return manager_->SetParent(*this, parent, worldPositionStays);
}

void NetworkObject::OnDestroy() {
    if (manager_) manager_->ObjectDestroyed(*this);
}

// Clears the back pointers of the previous collection first, so a component no longer found does
// not keep pointing here. Indexes then follow the walk: two networked components on the root and
// one on a child get 0, 1 and 2. netObject_ is not set again here.
void NetworkObject::CollectBehaviours() {
    for (auto& b : behaviours_)
        if (b) b->netObject_ = nullptr;
    behaviours_.clear();
    CollectFrom(gameObject(), true);
    for (size_t i = 0; i < behaviours_.size(); ++i)
        behaviours_[i]->netIndex_ = uint32_t(i);
}

void NetworkObject::CollectFrom(GameObject& g, bool top) {
    // The top object carries a NetworkObject itself, so without the flag the walk would end at
    // once. A nested one is skipped with its whole subtree.
    if (!top && g.GetComponent<NetworkObject>()) return; // a nested object addresses its own
    for (const auto& c : g.Components())
        if (auto* nc = dynamic_cast<NetworkedComponent*>(c.get()); nc && !c->IsBeingDestroyed())
            behaviours_.emplace_back(nc);
    for (auto* child : g.transform().Children())
        CollectFrom(child->gameObject(), false);
}

} // namespace bramble
