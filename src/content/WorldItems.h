#pragma once

namespace bramble {

class Device;
class GameObject;

// The items of the island: the scene's item catalogue and screen canvas, the wild plants of
// several fruit and the old crates (one of them, crate 1000, refilled every game).
void PlaceWorldItems(Device& device);
// An old crate's model, volume and prompt on crate, holding a seed packet of the fruit seed.
void BuildOldCrate(GameObject& crate, int seed, int crateID);

} // namespace bramble
