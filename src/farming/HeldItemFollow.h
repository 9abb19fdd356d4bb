#pragma once
#include "engine/core/GameObject.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"

namespace bramble {

// Keeps a carried model (or an item shown in a storage slot) on its anchor. Each device
// computes the pose itself, so the model's network transform is switched off while it follows.
class HeldItemFollow : public Component {
public:
    Ref<GameObject> intendedposition;
    bool StorageItem = false;
    Ref<NetworkObject> networkobject;
    BRAMBLE_FIELDS(HeldItemFollow, intendedposition, StorageItem, networkobject)

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;
    // Follow this anchor from now on; turns the object's network transform off.
    void Follow(GameObject* anchor);
    // The pose the model takes for an anchor rotation.
    static Quaternion PoseFor(const Quaternion& anchor, bool storageItem);

private:
    // On the host: a device that joins later hears whose hand this model follows.
    void TellLateJoiners();
    Ref<NetworkManager> joinSource_;
    int joinToken_ = 0;
};

} // namespace bramble
