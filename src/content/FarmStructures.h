#pragma once
#include "engine/math/Vector3.h"

namespace bramble {

class Device;
class GameObject;
class ItemStorageSlot;
class PlantPotScript;

// Plant pots ("SmallPlantPot", "LargePlantPot"), storage ("StorageShelf" with three single-item
// slots, "StorageCrate" with one stacking slot) and the "PaintMachine", all saved with the plot.
void RegisterFarmStructures(Device& device);

} // namespace bramble

namespace bramble {

// The working parts of the farm structures, for any structure that carries them: a pot with its
// growth stages, fruit spots and prompt; a storage slot with its display point, count label and
// prompt (a paint machine's hopper when paintMachine); the point where a paint machine's vials come out.
struct PotShape {
    float radius;
    int maxHarvests;
    int timeChange;
    int spots;
};
PlantPotScript* AddPlantPot(GameObject& owner, PotShape shape);
ItemStorageSlot* AddStorageSlot(GameObject& owner, const char* name, Vector3 at, bool unlimited, bool paintMachine);
void AddPaintOutput(GameObject& owner, ItemStorageSlot& hopper, Vector3 at);

} // namespace bramble
