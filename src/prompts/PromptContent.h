#pragma once

namespace bramble {

class Device;
class GameObject;
class ItemScript;
class OldCrateHandler;

// Panel templates: "ItemPanel", "ItemSlotPanel", "PlantPotPanel", "LeverPanel", and the blank
// panels "ZonesPanel", "GarageDoorPanel", "CratePanel", "KeyDoorPanel", "AltarPanel".
void RegisterPromptTemplates(Device& device);
// The trigger volume with the item prompt, as a child of a world item.
void AddItemPromptVolume(GameObject& item, ItemScript& script);
// The trigger volume with the crate prompt, as a child of a crate.
void AddCratePromptVolume(GameObject& crate, OldCrateHandler& handler);
// The scene's screen canvas "Canvas" that the prompts other than the item prompt draw on.
GameObject* EnsureScreenCanvas(Device& device);

} // namespace bramble
