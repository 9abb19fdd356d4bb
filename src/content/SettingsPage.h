#pragma once

namespace bramble {

class GameObject;
class PlayerHandler;
class SettingsHandler;
class Transform;

// The settings page on the player's screen canvas, opened from the pause menu, with its handler
// on the player's object.
SettingsHandler* BuildSettingsPage(GameObject& root, PlayerHandler& player, Transform* canvas, GameObject* pauseMenu);

} // namespace bramble
