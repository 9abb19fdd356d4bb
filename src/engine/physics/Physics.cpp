/*
 * Forwards queries to the physics world attached to a device and gives a neutral answer when there
 * is none. Each call looks the world up afresh through PhysicsWorld::Of and nothing is kept
 * between calls, so no pointer to a world can go stale here.
 */
#include "engine/physics/Physics.h"
#include "engine/core/Device.h"

namespace bramble {

Vector3 Physics::Gravity(Device& device) {
    auto* w = PhysicsWorld::Of(device);
    // Without a world this is the default of PhysicsSettings, (0, -9.81, 0), and not zero.
    return w ? w->Gravity() : PhysicsSettings{}.gravity;
}

bool Physics::Raycast(Device& device, Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggerInteraction triggers, const Collider* ignore) {
    auto* w = PhysicsWorld::Of(device);
    // When the world is missing, hit keeps whatever the caller had in it.
    return w && w->Raycast(origin, direction, hit, maxDistance, mask, triggers, ignore);
}

int Physics::RaycastMany(Device& device, std::span<const Vector3> origins, Vector3 direction,
                         std::span<RaycastHit> hits, float maxDistance, LayerMask mask,
                         QueryTriggerInteraction triggers, const Collider* ignore) {
    if (auto* w = PhysicsWorld::Of(device)) return w->RaycastMany(origins, direction, hits, maxDistance, mask, triggers, ignore);
    // The world's version clears the hits first too, so a caller reusing its buffer does not read
    // results of an earlier call.
    for (RaycastHit& h : hits)
        h = {};
    return 0;
}

std::vector<RaycastHit> Physics::RaycastAll(Device& device, Vector3 origin, Vector3 direction,
                                            float maxDistance, LayerMask mask,
                                            QueryTriggerInteraction triggers) {
    auto* w = PhysicsWorld::Of(device);
    return w ? w->RaycastAll(origin, direction, maxDistance, mask, triggers) : std::vector<RaycastHit>{};
}

std::vector<Collider*> Physics::OverlapBox(Device& device, Vector3 center, Vector3 halfExtents,
                                           const Quaternion& rotation, LayerMask mask,
                                           QueryTriggerInteraction triggers) {
    auto* w = PhysicsWorld::Of(device);
    return w ? w->OverlapBox(center, halfExtents, rotation, mask, triggers) : std::vector<Collider*>{};
}

int Physics::NameToLayer(Device& device, std::string_view name) {
    auto* w = PhysicsWorld::Of(device);
    return w ? w->GetLayers().NameToLayer(name) : Layers().NameToLayer(name);
}

} // namespace bramble
