#pragma once
#include "engine/math/Vector3.h"

namespace bramble {

class Device;
class GameObject;

// The island's zones and what lets players in: zone gates, the key door of the vault, the lever
// bridge to the ledge, the lift down into the deep cave; the garage structure with its door; the
// hats (on every player, lying in the zones, and the hats menu).
void RegisterGateContent(Device& device);
void PlaceGates(Device& device);
// Where a network game's key lies, on the ledge, until a golden sale brings it to the key spawn
// point.
GameObject* PlaceKeyStash(Device& device);

// Places the tests and the pictures refer to.
namespace GatePlaces {
constexpr Vector3 kGrove{26, 0, 34};         // an open zone
constexpr Vector3 kVault{20, 0, -38};        // behind the key door
constexpr Vector3 kLedge{-16, 0, -43};       // across the lever bridge
constexpr Vector3 kCaveMouth{-28, 0, 33};    // the lift down
constexpr Vector3 kCaveBottom{-28, -58, 53}; // the deepest point of the cave
constexpr int kGateCount = 4;
} // namespace GatePlaces

} // namespace bramble
