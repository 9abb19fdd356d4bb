#pragma once

namespace bramble {

class Device;

// The island itself: ground, beach, sea, trees, rocks, the player's plot and the sun.
void BuildIsland(Device& device);

} // namespace bramble
