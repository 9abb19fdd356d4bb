/*
 * Keeps an item on an anchor object by copying the anchor's position and part of its turn every
 * frame. OnCreate strips the network components outside multiplayer and leaves the component
 * disabled until Follow names an anchor.
 */
#include "player/HeldItemFollow.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkTransform.h"
#include "player/FetchCorrectPlayer.h"
#include <cmath>

namespace bramble {

namespace {
// fmod keeps the sign, so -90 stays negative and becomes 270, while 360 becomes 0.
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    return d < 0 ? d + 360.0f : d;
}
} // namespace

void HeldItemFollow::OnCreate() {
    if (!networkobject) networkobject = GetComponent<NetworkObject>();
    if (FetchCorrectPlayer::IsMultiplayerGame(device())) return;
    if (networkobject) gameObject().RemoveComponent(networkobject.Get());
    for (auto* t : gameObject().GetComponents<NetworkTransform>())
        gameObject().RemoveComponent(t);
    SetEnabled(false);
}

// The network transforms go off first, so that OnFrame alone places the item.
void HeldItemFollow::Follow(GameObject* anchor) {
    intendedposition = anchor;
    for (auto* t : gameObject().GetComponents<NetworkTransform>())
        t->SetEnabled(false);
    SetEnabled(true);
}

// The anchor's pitch is dropped: storage items get 0, others 180.
Quaternion HeldItemFollow::PoseFor(const Quaternion& anchor, bool storageItem) {
    Vector3 e = anchor.EulerAngles();
    return Quaternion::Euler(storageItem ? 0.0f : 180.0f, Wrap360(e.y), Wrap360(e.z));
}

void HeldItemFollow::OnFrame() {
    if (!intendedposition) return;
    const Transform& anchor = intendedposition->transform();
    transform().SetPositionAndRotation(anchor.Position(), PoseFor(anchor.Rotation(), StorageItem));
}

} // namespace bramble
