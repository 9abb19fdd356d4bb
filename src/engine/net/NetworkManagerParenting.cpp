// Where a network object hangs: parent changes made on the host and applied on clients.
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"

namespace bramble {

namespace {
// Turns the parent of a network object into a form other devices can resolve, and carries changes
// of it from host to clients. The host announces a change at once from SetParent, or from
// DetectReparenting when the transform was moved directly, and ClientParent applies the message.
// Both senders classify the parent through ParentOf and record it in lastParent_, so
// DetectReparenting does not announce a SetParent a second time.
NetworkObject* SpawnedParent(const NetworkObject& o, const NetworkManager* manager) {
    Transform* p = o.transform().Parent();
    auto* pno = p ? p->gameObject().GetComponent<NetworkObject>() : nullptr;
    return pno && pno->IsSpawned() && pno->Manager() == manager ? pno : nullptr;
}
} // namespace

uint64_t NetworkManager::SpawnedParentId(const NetworkObject& o) const {
    NetworkObject* parent = SpawnedParent(o, this);
    return parent ? parent->id_ : 0;
}

// Yields Object and an id for a spawned parent, Keep for a scene object under anything else, and
// Root otherwise. It also stores the spawned parent, or null, in netParent_. Keep makes the
// receiver leave the parent it already has.
NetParentKind NetworkManager::ParentOf(NetworkObject& o, uint64_t& parentId, bool forSnapshot) {
    parentId = 0;
    Transform* p = o.transform().Parent();
    o.netParent_ = nullptr;
    if (!p) return NetParentKind::Root;
    if (NetworkObject* pno = SpawnedParent(o, this)) {
        parentId = pno->id_;
        o.netParent_ = pno;
        return NetParentKind::Object;
    }
    if (o.IsSceneObject()) return NetParentKind::Keep;
    if (!forSnapshot)
        LogWarning(Str(o.gameObject().Name(), " hangs under ", p->gameObject().Name(),
                       ", which is not on the network; other devices place it at the root"));
    return NetParentKind::Root;
}

bool NetworkManager::SetParent(NetworkObject& o, NetworkObject* parent, bool worldPositionStays) {
    // A parent inside the object's own subtree would close a loop in the hierarchy, so it is
    // refused. Null is allowed and means the root.
    if (parent && (!parent->IsSpawned() || parent == &o || parent->transform().IsChildOf(o.transform()))) {
        LogWarning(Str("cannot put ", o.gameObject().Name(),
                       " under that parent: it is not a spawned object outside it"));
        return false;
    }
    o.transform().SetParent(parent ? &parent->transform() : nullptr, worldPositionStays);
    o.lastParent_ = o.transform().Parent();
    ParentMsg m;
    m.objectId = o.id_;
    m.kind = ParentOf(o, m.parentId, false);
    Transform& t = o.transform();
    m.position = t.LocalPosition();
    m.rotation = t.LocalRotation();
    m.scale = t.LocalScale();
    Broadcast(m);
    return true;
}

void NetworkManager::DetectReparenting() {
    for (auto& [id, o] : spawned_) {
        Transform* p = o->transform().Parent();
        if (p == o->lastParent_) continue;
        o->lastParent_ = p;
        ParentMsg m;
        m.objectId = id;
        m.kind = ParentOf(*o, m.parentId, false);
        Transform& t = o->transform();
        // With no parent on the receiver, only a world pose places the object correctly. A
        // template-made object at local x 1 under a plain, unrotated, unscaled parent at x 10 goes
        // out as Root with x 11.
        bool world = m.kind == NetParentKind::Root;
        m.position = world ? t.Position() : t.LocalPosition();
        m.rotation = world ? t.Rotation() : t.LocalRotation();
        m.scale = world ? t.LossyScale() : t.LocalScale();
        Broadcast(m);
    }
}

void NetworkManager::ClientParent(const ParentMsg& m) {
    NetworkObject* o = FindSpawnedObject(m.objectId);
    NetworkObject* parent = m.kind == NetParentKind::Object ? FindSpawnedObject(m.parentId) : nullptr;
    // Checked before the transform is touched, so a dropped message leaves the object where it
    // was.
    if (!o || (m.kind == NetParentKind::Object &&
               (!parent || parent == o || parent->transform().IsChildOf(o->transform())))) {
        ++stats_.messagesDropped;
        LogError(Str("dropped a reparenting of object ", m.objectId, " under ", m.parentId));
        return;
    }
    Transform& t = o->transform();
    auto* nt = o->gameObject().GetComponent<NetworkTransform>();
    // The owner of an owner-moved object writes its pose: a new parent keeps it where it stands
    // here (the host's copy may lag behind), and its next state tells the others.
    if (nt && nt->authority == NetworkTransform::Authority::Owner && nt->IsAuthority()) {
        if (m.kind != NetParentKind::Keep) t.SetParent(parent ? &parent->transform() : nullptr, true);
        o->lastParent_ = t.Parent();
        return;
    }
    // The world pose need not survive this call, because the pose from the message replaces it
    // right below. For Root that is a world pose, which equals the local one without a parent.
    if (m.kind != NetParentKind::Keep) t.SetParent(parent ? &parent->transform() : nullptr, false);
    t.SetLocalPositionAndRotation(m.position, m.rotation);
    t.SetLocalScale(m.scale);
    o->lastParent_ = t.Parent();
    if (nt) nt->ResetTarget();
}

} // namespace bramble
