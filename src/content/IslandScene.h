#pragma once
#include "engine/math/Vector3.h"

namespace bramble {

class Device;

// The physics layers the island uses; the camera's masks are built from them.
namespace IslandLayers {
constexpr int kGround = 0;  // terrain, ledges and pads: what the camera may not sink into
constexpr int kWater = 4;   // the sea
constexpr int kPlayer = 8;  // the players' bodies, which never block their own camera
constexpr int kScenery = 9; // trees, rocks and walls: they block the camera walking and driving
} // namespace IslandLayers

// Places on the island that the game and its tests refer to.
namespace IslandPlaces {
constexpr Vector3 kSpawn{0, 1, 0};
constexpr Vector3 kLaunchPad{-6, 0.15f, -12};
constexpr Vector3 kMegaLaunchPad{-34, 0.15f, 22};
// The stone terrace west of the spawn: walk up its ramp, step off its east edge.
constexpr Vector3 kTerraceCenter{-22, 0, -2};
constexpr float kTerraceHeight = 4.0f;
constexpr float kTerraceHalf = 5.0f;
// Clearings along the paths from the spawn, for the sell point, the store and the wild plants.
constexpr Vector3 kSellPoint{-10, 0.15f, 14};
constexpr Vector3 kStore{6, 0.15f, -22};
constexpr Vector3 kWildPlants{-30, 0.15f, -22};
} // namespace IslandPlaces

// Height of the island's terrain at a point (the flat meadow is at 0.15).
float IslandHeight(float x, float z);

// The island itself: terrain, beach, sea, launch pads, a terrace, trees, rocks, paths, the
// player's plot and the sun. Names the physics layers above.
void BuildIsland(Device& device);

} // namespace bramble
