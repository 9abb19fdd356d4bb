#pragma once

namespace bramble {

class Device;
class GameObject;

// The island's day and night on its sun, the mirror by the spawn and the rope fence north of the
// plot.
void PlaceEnvironment(Device& device);
// The player's depth lighting and its cave sound.
void AddDepthLighting(GameObject& playerRoot);

} // namespace bramble
