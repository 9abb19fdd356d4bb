#pragma once

namespace bramble {

class Device;

// The single-player template "Player" and the networked template "NetworkPlayer": the blocky
// model with its hand anchor, the gameplay and close-up cameras, the sound effects and the
// player's screen canvas.
void RegisterPlayerTemplates(Device& device);

} // namespace bramble
