#pragma once

namespace bramble {

class Device;

// The items of the island: the scene's item catalogue and screen canvas, the wild plants of
// several fruit and the old crates (one of them, crate 1000, refilled every game).
void PlaceWorldItems(Device& device);

} // namespace bramble
