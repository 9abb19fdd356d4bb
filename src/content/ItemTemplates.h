#pragma once
#include <memory>
#include <string>

namespace bramble {

class Device;
class Material;

// The item content: the catalogue read from content/items.json, one world-item template
// "Item<id>" and one carried-model template "HeldItem<id>" per item, the item scripts' network
// tables, and the hand (anchor, buttons, gold looks) on the player templates. Call after the
// player templates are registered.
void RegisterItemTemplates(Device& device);

// The scene's item catalogue object, filled from the loaded data. False (logged) when the item
// data could not be read; the scene then has no items.
bool AddItemCatalogue(Device& device);

// The look every copy of an item shares (its catalogue colour); nullptr for an unknown item.
std::shared_ptr<Material> ItemLook(Device& device, int itemID);

std::string WorldItemTemplate(int itemID);
std::string CarriedModelTemplate(int itemID);

} // namespace bramble
