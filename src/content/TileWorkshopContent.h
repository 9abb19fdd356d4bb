#pragma once

namespace bramble {

class Device;
class GameObject;

// The tile workshop: its scene, the floor, wall, roof and machine models of its tool.
void RegisterTileWorkshop(Device& device);
// The main menu's way in, on its game modes panel.
void AddTileWorkshopButton(Device& device, GameObject& modesPanel, GameObject& menuManager);

} // namespace bramble
