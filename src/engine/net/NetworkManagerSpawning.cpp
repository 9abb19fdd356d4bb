// Spawning and despawning of network objects, on the host and on clients, and the snapshot a
// late joiner receives.
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/net/NetworkedComponent.h"
#include <functional>
#include <set>

namespace bramble {

namespace {
// Every component of a network object, leaving out children that are network objects of their own.
void CollectComponents(GameObject& g, bool top, std::vector<Ref<Component>>& out) {
    // A nested network object ends the descent: its whole subtree belongs to its own spawn and
    // callbacks. The top object is exempt, or nothing would be collected.
    if (!top && g.GetComponent<NetworkObject>()) return;
    for (const auto& c : g.Components())
        out.emplace_back(c.get());
    for (auto* child : g.transform().Children())
        CollectComponents(child->gameObject(), false, out);
}
} // namespace

// Numbers the placed objects from 1 in traversal order, leaving 0 to mean "not a scene object".
// The index is what a spawn message carries, so host and client must walk the same scene in the
// same order for it to name the same object.
void NetworkManager::CollectSceneObjects() {
    sceneObjects_.clear();
    // Objects built outside any scene cannot be matched on another device.
    if (device().ActiveScene().empty()) return;
    for (auto* root : device().Roots())
        for (auto* o : root->GetComponentsInChildren<NetworkObject>(true)) {
            // Objects still spawned, such as those carried over from an earlier scene, already
            // have a network id and must not take up an index here.
            if (o->IsSpawned() || o->IsBeingDestroyed()) continue;
            sceneObjects_.emplace_back(o);
            o->sceneIndex_ = uint32_t(sceneObjects_.size());
        }
}

void NetworkManager::SpawnSceneObjects() {
    // The checks run per object because the spawn callbacks of an earlier one may have destroyed
    // or spawned a later one.
    for (auto& ref : sceneObjects_)
        if (NetworkObject* o = ref.Get(); o && !o->IsSpawned()) SpawnObject(*o, 0, false, true);
}

void NetworkManager::HandleSceneLoaded(const std::string& scene) {
    if (!listening_) return;
    // Clients need this list too: ClientSpawn looks scene objects up in it by index. They stop
    // after this and wait for the host's spawns.
    CollectSceneObjects();
    if (!isHost_) return;
    networkScene_ = scene;
    sceneChangePending_ = false;
    // The order matters to the receiver: the scene is named first, then its objects are spawned,
    // and the last message marks the set as complete.
    Broadcast(SceneLoadMsg{scene});
    SpawnSceneObjects();
    Broadcast(SyncDoneMsg{});
}

void NetworkManager::BuildSpawn(NetworkObject& o, std::vector<uint8_t>& state, SpawnMsg& m) {
    m.objectId = o.id_;
    m.sceneIndex = o.sceneIndex_;
    if (!o.sceneIndex_) m.templateName = o.TemplateName();
    m.ownerClientId = o.owner_;
    m.isPlayerObject = o.isPlayerObject_;
    m.destroyWithScene = o.destroyWithScene_;
    m.parentKind = ParentOf(o, m.parentId, true);
    Transform& t = o.transform();
    if (m.parentKind == NetParentKind::Root) {
        m.position = t.Position();
        m.rotation = t.Rotation();
        m.scale = t.LossyScale();
    } else {
        m.position = t.LocalPosition();
        m.rotation = t.LocalRotation();
        m.scale = t.LocalScale();
    }
    // The state is one length-prefixed block per behaviour, in behaviours_ order. Payloads of 5
    // and 0 bytes are written as length 5, the five bytes, length 0. A component that is gone
    // still writes length 0, so later blocks keep their position.
    WireWriter w(state);
    std::vector<uint8_t> sub;
    for (auto& ref : o.behaviours_) {
        sub.clear();
        WireWriter s(sub);
        if (NetworkedComponent* b = ref.Get()) {
            for (auto* v : b->vars_)
                v->WriteValue(s);
            b->WriteSpawnState(s);
        }
        w.VarU(sub.size());
        w.Bytes(sub.data(), sub.size());
    }
    m.state = state;
}

bool NetworkManager::SpawnObject(NetworkObject& o, uint64_t owner, bool isPlayer, bool destroyWithScene) {
    const std::string& name = o.gameObject().Name();
    if (o.IsSpawned()) {
        LogWarning(Str(name, " is already spawned"));
        return false;
    }
    if (o.IsBeingDestroyed()) return false;
    // A client finds a scene object by index but has to build any other object from its template,
    // so without either there is nothing it could spawn.
    if (!o.sceneIndex_ && (o.TemplateName().empty() || !device().HasTemplate(o.TemplateName()))) {
        LogError(Str("cannot spawn ", name, ": it was not made from a registered object template"));
        return false;
    }
    auto client = clients_.find(owner);
    if (client == clients_.end()) {
        LogError(Str("cannot spawn ", name, " for client ", owner, ": no such client is connected"));
        return false;
    }
    if (isPlayer && client->second.PlayerObject) {
        LogWarning(
            Str("cannot spawn ", name, " as the player object of client ", owner, ": it already has one"));
        return false;
    }
    o.manager_ = this;
    // Ids count up from 1, so 0 stays free to mean "no object" in parent ids and is rejected by
    // ClientSpawn.
    o.id_ = nextObjectId_++;
    o.owner_ = owner;
    o.isPlayerObject_ = isPlayer;
    o.destroyWithScene_ = destroyWithScene;
    if (!destroyWithScene) device().DontDestroyOnLoad(&o.gameObject());
    o.CollectBehaviours();
    NetModule* module = device().GetModule<NetModule>();
    for (auto& ref : o.behaviours_) {
        ref->netObject_ = &o;
        if (module) module->NoteUnregistered(ref->TypeName(), *ref);
    }
    spawned_[o.id_] = &o;
    if (isPlayer) client->second.PlayerObject = &o;
    // The spawn message already carries this parent; recording it keeps DetectReparenting from
    // sending it again.
    o.lastParent_ = o.transform().Parent();
    SpawnMsg m;
    std::vector<uint8_t> state;
    BuildSpawn(o, state, m);
    // Sent before the callbacks run, so an object that OnNetworkSpawn spawns is announced after
    // this one and may name it as parent.
    Broadcast(m);
    RunSpawnCallbacks(o, true);
    return true;
}

void NetworkManager::RunSpawnCallbacks(NetworkObject& o, bool spawn) {
    // The list is taken before the first callback, since callbacks may add or destroy components
    // while it is being walked.
    std::vector<Ref<Component>> all;
    CollectComponents(o.gameObject(), true, all);
    Device::Scope scope(device());
    for (auto& ref : all) {
        Component* c = ref.Get();
        if (!c) continue;
        if (spawn)
            c->OnNetworkSpawn();
        else
            c->OnNetworkDespawn();
    }
}

// Cuts the links between the object and this manager without running callbacks. Clearing manager_
// at the end makes a later call for the same object do nothing.
void NetworkManager::ObjectDestroyed(NetworkObject& o) {
    if (o.manager_ != this) return;
    // No despawn is sent for an object that goes with a scene already being replaced. One that
    // outlives scenes is still announced, even while the change is pending.
    if (isHost_ && listening_ && !(sceneChangePending_ && o.destroyWithScene_))
        Broadcast(DespawnMsg{o.id_, true});
    spawned_.erase(o.id_);
    for (auto& ref : o.behaviours_)
        if (NetworkedComponent* b = ref.Get()) b->netObject_ = nullptr;
    if (o.isPlayerObject_)
        if (auto it = clients_.find(o.owner_); it != clients_.end() && it->second.PlayerObject == &o)
            it->second.PlayerObject = nullptr;
    o.manager_ = nullptr;
}

void NetworkManager::ObjectDestroying(NetworkObject& o) {
    if (o.manager_ != this) return;
    // Callbacks come first, while the components still have their netObject_ and the object can
    // still be found by id.
    RunSpawnCallbacks(o, false);
    ObjectDestroyed(o);
}

void NetworkManager::DespawnObject(NetworkObject& o, bool destroy) {
    if (o.manager_ != this) return;
    Broadcast(DespawnMsg{o.id_, destroy});
    RunSpawnCallbacks(o, false);
    // Already told the clients; ObjectDestroyed must not tell them again.
    bool pending = sceneChangePending_;
    // Both flags must be true to silence the broadcast in ObjectDestroyed. They are put back right
    // after it, so a real scene change and other objects are not affected.
    sceneChangePending_ = true;
    bool dws = o.destroyWithScene_;
    o.destroyWithScene_ = true;
    ObjectDestroyed(o);
    o.destroyWithScene_ = dws;
    sceneChangePending_ = pending;
    // By now manager_ is null, so ObjectDestroying returns early and OnNetworkDespawn does not run
    // twice.
    if (destroy) device().Destroy(&o.gameObject());
}

void NetworkManager::ChangeOwnership(NetworkObject& o, uint64_t clientId) {
    if (!clients_.count(clientId)) {
        LogError(Str("ownership of ", o.gameObject().Name(), " cannot go to client ", clientId,
                     ": not connected"));
        return;
    }
    if (o.owner_ == clientId) return;
    if (o.isPlayerObject_) {
        LogWarning(Str("ownership of the player object ", o.gameObject().Name(), " stays with its client"));
        return;
    }
    o.owner_ = clientId;
    Broadcast(OwnershipMsg{o.id_, clientId});
}

void NetworkManager::SendSnapshot(Peer& peer) {
    if (!networkScene_.empty()) Queue(peer, SceneLoadMsg{networkScene_});
    std::set<uint64_t> sent;
    std::vector<uint8_t> state;
    // Parents go before their children, whatever order they were spawned in.
    std::function<void(NetworkObject&)> emit = [&](NetworkObject& o) {
        // Marking the object before looking at its parent means it is queued once. If object 2
        // hangs under object 5, visiting 2 queues 5 and then 2, and the later visit to 5 returns
        // here.
        if (!sent.insert(o.id_).second) return;
        uint64_t parentId = 0;
        if (ParentOf(o, parentId, true) == NetParentKind::Object)
            if (NetworkObject* p = FindSpawnedObject(parentId)) emit(*p);
        SpawnMsg m;
        // The buffer is shared by the nested calls, so it must be cleared after the recursion,
        // which has left the parent's state in it.
        state.clear();
        BuildSpawn(o, state, m);
        Queue(peer, m);
    };
    for (auto& [id, o] : spawned_)
        emit(*o);
    Queue(peer, SyncDoneMsg{});
}

// Reads the blocks BuildSpawn wrote, matching them to behaviours_ by position. ClientSpawn runs it
// first to check and then to apply, so malformed state is found before a value is changed.
bool NetworkManager::ApplyState(NetworkObject& o, std::span<const uint8_t> state, bool apply,
                                std::string& error) {
    WireReader r(state);
    for (size_t i = 0; i < o.behaviours_.size(); ++i) {
        uint64_t len = 0;
        std::span<const uint8_t> sub;
        // Comparing with the remaining bytes first also keeps the narrowing to size_t from cutting
        // off a huge length.
        if (!r.VarU(len) || len > r.Remaining() || !r.Span(size_t(len), sub)) {
            error = Str("the state of component ", i, " is missing or truncated");
            return false;
        }
        NetworkedComponent* b = o.behaviours_[i].Get();
        // The block of a missing component has already been stepped over by its length, so the
        // next one still lines up.
        if (!b) continue;
        WireReader s(sub);
        auto mode = apply ? ReplicatedBase::ReadMode::Apply : ReplicatedBase::ReadMode::Check;
        for (auto* v : b->vars_)
            if (!v->ReadValue(s, mode)) {
                error = Str("the value of \"", v->Name(), "\" is malformed");
                return false;
            }
        // Each component must use up its block exactly; leftover bytes mean the two sides disagree
        // about its contents.
        if (!b->ReadSpawnState(s, apply) || !s.AtEnd()) {
            error = Str("the state of ", b->TypeName(), " is malformed");
            return false;
        }
    }
    if (!r.AtEnd()) {
        error = "it carries state for more components than the template has";
        return false;
    }
    return true;
}

void NetworkManager::ClientSpawn(const SpawnMsg& m) {
    if (m.objectId == 0 || spawned_.count(m.objectId)) {
        ++stats_.messagesDropped;
        LogError(Str("dropped a spawn of object id ", m.objectId, ": the id is invalid or already in use"));
        return;
    }
    NetworkObject* parent = nullptr;
    // The parent must already be spawned here, which is why a snapshot sends parents first.
    // Testing it before Instantiate leaves nothing to clean up.
    if (m.parentKind == NetParentKind::Object && !(parent = FindSpawnedObject(m.parentId))) {
        ++stats_.messagesDropped;
        LogError(Str("dropped a spawn of object ", m.objectId, ": its parent ", m.parentId, " is unknown"));
        return;
    }
    NetworkObject* o = nullptr;
    GameObject* created = nullptr;
    if (m.sceneIndex) {
        // The bound is tested before subtracting 1. With three scene objects, index 3 reads slot 2
        // and index 4 is dropped.
        if (m.sceneIndex > sceneObjects_.size() || !(o = sceneObjects_[m.sceneIndex - 1].Get()) ||
            o->IsSpawned()) {
            ++stats_.messagesDropped;
            LogError(
                Str("dropped a spawn of scene object #", m.sceneIndex, ": this scene has no such object"));
            return;
        }
    } else {
        if (!device().HasTemplate(m.templateName)) {
            ++stats_.messagesDropped;
            LogError("dropped a spawn of unknown object template \"" + m.templateName + "\"");
            return;
        }
        created = device().Instantiate(m.templateName, parent ? &parent->transform() : nullptr);
        o = created ? created->GetComponent<NetworkObject>() : nullptr;
        if (!o) {
            LogError("dropped a spawn of \"" + m.templateName +
                     "\": the template has no network object at its root");
            if (created) device().Destroy(created);
            return;
        }
    }
    // ApplyState walks behaviours_, so the list has to be filled first.
    o->CollectBehaviours();
    std::string error;
    if (!ApplyState(*o, m.state, false, error)) {
        ++stats_.messagesDropped;
        LogError(Str("dropped a spawn of ", o->gameObject().Name(), ": ", error));
        // Only an object made for this message is destroyed; a scene object stays in place,
        // unspawned.
        if (created) device().Destroy(created);
        return;
    }
    ApplyState(*o, m.state, true, error);
    Transform& t = o->transform();
    if (m.parentKind != NetParentKind::Keep) t.SetParent(parent ? &parent->transform() : nullptr, false);
    t.SetLocalPositionAndRotation(m.position, m.rotation);
    t.SetLocalScale(m.scale);
    o->manager_ = this;
    o->id_ = m.objectId;
    o->owner_ = m.ownerClientId;
    o->isPlayerObject_ = m.isPlayerObject;
    o->destroyWithScene_ = m.destroyWithScene;
    o->lastParent_ = t.Parent();
    if (!m.destroyWithScene) device().DontDestroyOnLoad(&o->gameObject());
    for (auto& ref : o->behaviours_)
        if (ref) ref->netObject_ = o;
    spawned_[o->id_] = o;
    // A client lists just the host and itself, so another client's player object is flagged but
    // has no entry to be stored in.
    if (m.isPlayerObject)
        if (auto it = clients_.find(m.ownerClientId); it != clients_.end()) it->second.PlayerObject = o;
    if (auto* nt = o->gameObject().GetComponent<NetworkTransform>()) nt->ResetTarget();
    // Runs last, so OnNetworkSpawn sees the received values, pose, owner and id.
    RunSpawnCallbacks(*o, true);
}

void NetworkManager::ClientDespawn(uint64_t id, bool destroy) {
    NetworkObject* o = FindSpawnedObject(id);
    if (!o) {
        ++stats_.messagesDropped;
        LogError(Str("dropped a despawn of unknown object ", id));
        return;
    }
    RunSpawnCallbacks(*o, false);
    // Unlinking before Destroy keeps the despawn callbacks from running again. On a client it
    // sends nothing, and without destroy the object simply stays as an unspawned one.
    ObjectDestroyed(*o);
    if (destroy) device().Destroy(&o->gameObject());
}

} // namespace bramble
