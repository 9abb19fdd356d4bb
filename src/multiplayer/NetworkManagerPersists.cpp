/*
 * Lets the first network manager object survive scene changes and removes later copies, with the
 * device's instance slot recording which one is kept.
 */
#include "multiplayer/NetworkManagerPersists.h"
#include "engine/core/Device.h"

namespace bramble {

NetworkManagerPersists* NetworkManagerPersists::instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<NetworkManagerPersists>() : nullptr;
}

void NetworkManagerPersists::OnCreate() {
    NetworkManagerPersists* existing = device().GetInstance<NetworkManagerPersists>();
    // A registered instance that is dead or being destroyed does not count, so the new one takes
    // its place.
    if (existing && existing != this && existing->IsAlive() && !existing->IsBeingDestroyed()) {
        device().Destroy(&gameObject());
        return;
    }
    device().SetInstance<NetworkManagerPersists>(this);
    device().DontDestroyOnLoad(&gameObject());
}

void NetworkManagerPersists::OnDestroy() {
    device().ClearInstance<NetworkManagerPersists>(this);
}

} // namespace bramble
