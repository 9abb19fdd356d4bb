#pragma once
#include <functional>

namespace bramble {

class Device;
class GameObject;

// The single-player template "Player" and the networked template "NetworkPlayer": the blocky
// model with its hand anchor, the gameplay and close-up cameras, the sound effects and the
// player's screen canvas.
void RegisterPlayerTemplates(Device& device);
// Adds a feature's parts to both player templates, after what they build already.
void ExtendPlayerTemplates(Device& device, const std::function<void(GameObject& root)>& parts);

} // namespace bramble
