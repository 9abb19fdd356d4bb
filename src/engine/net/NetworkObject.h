#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include <cstdint>
#include <string>
#include <vector>

namespace bramble {

class NetworkManager;
class NetworkedComponent;
class Transform;

// The network identity of a scene object. The host spawns it; every device, late joiners
// included, then holds the same object, made from the same template, with the same id.
class NetworkObject : public Component {
public:
    uint64_t NetworkObjectId() const { return id_; }
    bool IsSpawned() const { return manager_ != nullptr; }
    uint64_t OwnerClientId() const { return owner_; }
    bool IsOwner() const;
    bool IsOwnedByServer() const { return owner_ == 0; }
    bool IsPlayerObject() const { return isPlayerObject_; }
    bool IsLocalPlayer() const { return isPlayerObject_ && IsOwner(); }
    bool IsSceneObject() const { return sceneIndex_ != 0; }
    NetworkManager* Manager() const { return manager_; }

    // Host only; each logs and does nothing elsewhere or when already spawned.
    void Spawn(bool destroyWithScene = true);
    void SpawnWithOwnership(uint64_t clientId, bool destroyWithScene = true);
    void SpawnAsPlayerObject(uint64_t clientId, bool destroyWithScene = true);
    void Despawn(bool destroy = true);
    void ChangeOwnership(uint64_t clientId);
    void RemoveOwnership();
    // Host only: reparents under another spawned object (or to the root with nullptr) and tells
    // every device. Plain Transform::SetParent on the host is noticed at the end of the frame.
    bool TrySetParent(NetworkObject* parent, bool worldPositionStays = true);

    // The template this object was made from; a spawn is rebuilt from it on every device.
    const std::string& TemplateName() const;
    // When set, the object goes back to the host instead of being destroyed when its owner leaves.
    bool DontDestroyWithOwner = false;

    // The networked components this object carries (its own and its children's, leaving out
    // children that have a network object of their own), in the order messages address them.
    const std::vector<Ref<NetworkedComponent>>& Behaviours() const { return behaviours_; }

    void OnDestroy() override;

    BRAMBLE_COMPONENT(NetworkObject)

private:
    friend class NetworkManager;
    void CollectBehaviours();
    void CollectFrom(GameObject& g, bool top);

    NetworkManager* manager_ = nullptr; // set while spawned
    uint64_t id_ = 0;
    uint64_t owner_ = 0;
    uint32_t sceneIndex_ = 0;
    bool isPlayerObject_ = false;
    bool destroyWithScene_ = true;
    NetworkObject* netParent_ = nullptr; // the spawned parent the clients were last told about
    Transform* lastParent_ = nullptr;
    std::vector<Ref<NetworkedComponent>> behaviours_;
};

} // namespace bramble
