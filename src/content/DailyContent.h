#pragma once

namespace bramble {

class Device;
class GameObject;
class PlayerHandler;

// The daily quest and daily shop: their widgets on the player's screen and their single
// instances in the game scene.
void BuildDailyWidgets(Device& d, GameObject& root, PlayerHandler& player);
void PlaceDailySystems(Device& d);

} // namespace bramble
