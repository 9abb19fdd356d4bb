#pragma once
#include <optional>

class btCollisionObject;

namespace bramble::physics_detail {

// Whether two stand-alone spheres or capsules overlap by more than `depth` (a penetration, so
// negative), worked out from their cores exactly: a sphere's centre, a capsule's segment. Trigger
// pairs are mostly a player's capsule among spherical prompt volumes, where the general convex
// test (with its penetration solver) costs far more. Empty when either shape is of another kind.
std::optional<bool> RoundOverlap(const btCollisionObject& a, const btCollisionObject& b, float depth);

} // namespace bramble::physics_detail
