#pragma once

namespace bramble {

class Device;
class GameObject;
class PlayerHandler;

// The first ten minutes: the delivered truck "DeliveryTruck", the tutorial with its objectives
// and guiding line, and the free truck pedestal by the store.
void RegisterTutorialContent(Device& device);
void PlaceTutorial(Device& device);
// The tutorial's and the desktop's parts of the player's screen: the to-do text, the skip button,
// the help pages and the key hints. After the player's menus, whose buttons the hints stand by.
void BuildTutorialScreen(GameObject& root, PlayerHandler& player);

} // namespace bramble
