#pragma once
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"

namespace bramble {

class BlankProximityDetector;
class Button;
class Component;
class Device;
class GameObject;
class Image;
class ItemScript;
class OldCrateHandler;

// Panel templates: "ItemPanel", "ItemSlotPanel", "PlantPotPanel", "LeverPanel", and the blank
// panels "ZonesPanel", "GarageDoorPanel", "CratePanel", "KeyDoorPanel", "AltarPanel".
void RegisterPromptTemplates(Device& device);
// The trigger volume with the item prompt, as a child of a world item.
void AddItemPromptVolume(GameObject& item, ItemScript& script);
// The trigger volume with the crate prompt, as a child of a crate.
void AddCratePromptVolume(GameObject& crate, OldCrateHandler& handler);
// The trigger volume with the meteor altar prompt; `target` is the altar's MeteorAltarTarget.
void AddAltarPromptVolume(GameObject& altar, Component& target);
// A general prompt's trigger volume with its panel template and function, as a child of `thing`.
BlankProximityDetector* AddBlankPromptVolume(GameObject& thing, const char* panel, int function);
// A prompt panel's rectangle on `root`: a rounded background of `size`, placed by its bottom edge,
// with the small pointer under it that points down at the thing.
Image* AddPromptPanelBack(GameObject& root, Vector2 size, Color color);
// A prompt panel root with its background and one action button; returns the button.
Button* PanelFrame(GameObject& root, Vector2 size, const char* action, Image** background = nullptr);
// The scene's screen canvas "Canvas" that the prompts other than the item prompt draw on.
GameObject* EnsureScreenCanvas(Device& device);

} // namespace bramble
