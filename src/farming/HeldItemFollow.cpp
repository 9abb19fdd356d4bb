/*
 * Copies an anchor's position and an adjusted rotation onto a model every frame. Outside a
 * multiplayer session the component starts disabled, and Follow enables it once there is an
 * anchor. On the host Follow also registers a listener that announces the carrier to later
 * clients, and OnDestroy removes it.
 */
#include "farming/HeldItemFollow.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkTransform.h"
#include "farming/ItemHand.h"
#include "session/Session.h"
#include <cmath>

namespace bramble {

namespace {
float Wrap360(float degrees) {
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 below, while 450 gives 90.
    float d = std::fmod(degrees, 360.0f);
    return d < 0 ? d + 360.0f : d;
}
} // namespace

void HeldItemFollow::OnCreate() {
    if (!networkobject) networkobject = GetComponent<NetworkObject>();
    if (Session::Of(device()).IsMultiplayer()) return;
    MakeLocal(gameObject(), LocalScope::Object);
    SetEnabled(false);
}

void HeldItemFollow::Follow(GameObject* anchor) {
    intendedposition = anchor;
    for (auto* t : gameObject().GetComponents<NetworkTransform>())
        t->SetEnabled(false);
    SetEnabled(true);
    TellLateJoiners();
}

void HeldItemFollow::TellLateJoiners() {
    // A token already held means the listener exists, so repeated Follow calls add it once.
    if (joinToken_ || StorageItem || !networkobject || !networkobject->IsSpawned()) return;
    NetworkManager* m = networkobject->Manager();
    if (!m || !m->IsHost()) return;
    joinSource_ = m;
    // The listener holds a Ref instead of this and reads the anchor when a client joins, so it
    // names the present carrier even if the model has changed hands since.
    Ref<HeldItemFollow> self = this;
    joinToken_ = m->OnClientConnected.Add([self](uint64_t) {
        if (!self || !self->intendedposition || !self->networkobject) return;
        if (auto* carrier = self->intendedposition->GetComponentInParent<ItemHand>(true))
            carrier->AnnounceCarried(self->networkobject->NetworkObjectId());
    });
}

void HeldItemFollow::OnDestroy() {
    if (joinToken_ && joinSource_) joinSource_->OnClientConnected.Remove(joinToken_);
    joinToken_ = 0;
}

Quaternion HeldItemFollow::PoseFor(const Quaternion& anchor, bool storageItem) {
    Vector3 e = anchor.EulerAngles();
    // The anchor's x angle is dropped for a fixed one, 180 for a carried model and 0 in a slot.
    return Quaternion::Euler(storageItem ? 0.0f : 180.0f, Wrap360(e.y), Wrap360(e.z));
}

void HeldItemFollow::OnFrame() {
    if (!intendedposition) return;
    const Transform& anchor = intendedposition->transform();
    transform().SetPositionAndRotation(anchor.Position(), PoseFor(anchor.Rotation(), StorageItem));
}

} // namespace bramble
