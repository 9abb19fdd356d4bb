#pragma once
#include "engine/physics/PhysicsWorld.h"

namespace bramble {

// Queries for game code that may run on a device without a physics world: they find nothing there.
class Physics {
public:
    static Vector3 Gravity(Device& device);
    static bool Raycast(Device& device, Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        LayerMask mask = LayerMask::DefaultRaycastLayers(),
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                        const Collider* ignore = nullptr);
    static int RaycastMany(Device& device, std::span<const Vector3> origins, Vector3 direction,
                           std::span<RaycastHit> hits, float maxDistance = std::numeric_limits<float>::infinity(),
                           LayerMask mask = LayerMask::DefaultRaycastLayers(),
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                           const Collider* ignore = nullptr);
    static std::vector<RaycastHit>
    RaycastAll(Device& device, Vector3 origin, Vector3 direction,
               float maxDistance = std::numeric_limits<float>::infinity(),
               LayerMask mask = LayerMask::DefaultRaycastLayers(),
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*>
    OverlapBox(Device& device, Vector3 center, Vector3 halfExtents,
               const Quaternion& rotation = Quaternion::Identity(),
               LayerMask mask = LayerMask::DefaultRaycastLayers(),
               QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
    // -1 for an unknown name; a device without a physics world knows the built-in names only.
    static int NameToLayer(Device& device, std::string_view name);
};

} // namespace bramble
