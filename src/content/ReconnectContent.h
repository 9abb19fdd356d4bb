#pragma once

namespace bramble {

class Device;

// The game scene's "RECONNECTING…" banner, on a canvas of its own above the player's screens.
void PlaceReconnectNotice(Device& device);

} // namespace bramble
