/*
 * Takes an object's network components off it, or removes the object by the route that fits
 * whether it is spawned on the network.
 */
#include "engine/net/NetworkLifetime.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkAnimator.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"

namespace bramble {

namespace {
template <class T> void RemoveAll(GameObject& object, LocalScope scope) {
    // The matches are gathered first, because removing a component changes the lists being
    // searched.
    std::vector<T*> found =
        scope == LocalScope::Subtree ? object.GetComponentsInChildren<T>(true) : object.GetComponents<T>();
    for (T* c : found)
        c->gameObject().RemoveComponent(c);
}
} // namespace

void MakeLocal(GameObject& object, LocalScope scope) {
    // Its dependants first, the identity last.
    RemoveAll<NetworkTransform>(object, scope);
    RemoveAll<NetworkAnimator>(object, scope);
    RemoveAll<NetworkObject>(object, scope);
}

// A network object that is not spawned takes the local branch too.
void DespawnOrDestroy(GameObject& object) {
    if (auto* identity = object.GetComponent<NetworkObject>(); identity && identity->IsSpawned())
        identity->Despawn(true);
    else
        object.device().Destroy(&object);
}

} // namespace bramble
